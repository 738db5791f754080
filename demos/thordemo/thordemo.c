/* Thor demo: one main bolt of lightning and two side branches flickering across the middle of
   the window. Closing the window ends it. */
#include "kestrel.h"

int main(void) {
    PUserObject owner;
    PEffect bolt;

    krelInit(optVSync, NULL, 10, 10, 500, 420, "Thor", 20);

    /* An owner of no size at the world's origin: the bolt starts at the left edge, 1.5 units
       down (the middle of the 4 x 3 world), and runs 4 units across. */
    owner = krelAddUserObject(0, NULL);
    bolt = krelAddThor(1, 2, 0.5f, 0.3f, 4.0f, 0.0f, krelPoint(0.0f, 1.5f), 100, 24);
    if (!owner || !bolt) return 1;
    owner->UseEffects = 1;
    owner->Effects[0] = bolt;
    bolt->Branches[0].LineWidth = 3.0f;
    bolt->Branches[1].LineWidth = 2.0f; /* branch 2 keeps the current width */

    krelStart();
    return 0;
}
