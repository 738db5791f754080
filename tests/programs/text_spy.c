/* A spy for tests of whole programs, loaded with LD_PRELOAD: it passes krelAddTextSprite and
   krelSetTextToSprite on to the library and, at every krelSetTextToSprite, appends one line to
   the file named by KREL_TEXT_SPY: the text being set, a tab, and the text that the program's
   first text sprite holds at that moment (up to its Length or its first zero character).
   So a test reads text that a program shows, also where it lies outside the window. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include "kestrel.h"

typedef PTextSprite (*AddTextSpriteFn)(const char*, uint8_t);
typedef void (*SetTextToSpriteFn)(const char*, PTextSprite);

static PTextSprite firstSprite;

PTextSprite krelAddTextSprite(const char* Text, uint8_t Layer) {
    AddTextSpriteFn add = (AddTextSpriteFn)dlsym(RTLD_NEXT, "krelAddTextSprite");
    PTextSprite sprite = add ? add(Text, Layer) : NULL;
    if (!firstSprite) firstSprite = sprite;
    return sprite;
}

void krelSetTextToSprite(const char* Text, PTextSprite Sprite) {
    SetTextToSpriteFn set = (SetTextToSpriteFn)dlsym(RTLD_NEXT, "krelSetTextToSprite");
    const char* path = getenv("KREL_TEXT_SPY");
    FILE* out;
    int n = 0;
    if (set) set(Text, Sprite);
    if (!path || !(out = fopen(path, "a"))) return;
    fprintf(out, "%s\t", Text ? Text : "");
    if (firstSprite && firstSprite->Text)
        while (n < firstSprite->Length && firstSprite->Text[n])
            fputc(firstSprite->Text[n++], out);
    fputc('\n', out);
    fclose(out);
}
