/* Text with a generated font: krelGenFont renders an installed face into a glyph atlas once at
   start-up, and text sprites draw lines with it: a centred title, two lines of one sprite, a
   clock updated by a timer and kept right-aligned by measuring it, and a blinking line.
   Escape or closing the window ends it. */
#include <stdio.h>

#include "kestrel.h"
#include "kestrel_platform.h"

static PFont font;
static PTextSprite timeLine;

/* A text sprite on layer 0 with glyphs `height` world units high. */
static PTextSprite AddText(const char* text, float x, float y, float height) {
    PTextSprite sprite = krelAddTextSprite(text, 0);
    if (!sprite) return NULL;
    sprite->Font = font;
    sprite->X = x;
    sprite->Y = y;
    sprite->CharHeight = height;
    /* CharWidth is the width of the font's widest glyph; the others are narrower. */
    sprite->CharWidth = height * 0.9f;
    return sprite;
}

/* A synchronous timer: called on the drawing thread at the start of a frame, every 100 ms of
   engine time, with the engine milliseconds since its previous call. */
static void OnClockTick(uint32_t elapsed) {
    static uint32_t total;
    char text[32];
    total += elapsed;
    snprintf(text, sizeof text, "%u.%u s", total / 1000, total / 100 % 10);
    krelSetTextToSprite(text, timeLine);      /* copies the text and measures it into TextWidth */
    timeLine->X = 3.8f - timeLine->TextWidth; /* right edge at x = 3.8 */
}

static void OnInputs(uint32_t elapsed) {
    (void)elapsed;
    if (krelGetAsyncKeyState(VK_ESCAPE) & 1) krelExit();
}

/* Fonts are freed before the engine clears its textures (the atlas is one of them). */
static uint8_t OnClose(void) {
    krelFreeFont(font);
    return 1;
}

int main(void) {
    TCallProcs procs = {NULL, NULL, (void*)OnInputs, (void*)OnClose};
    PTextSprite title, lines, blinking;
    if (!krelInit(optInputsTimer | optVSync, &procs, 40, 40, 640, 480, "Text", 20)) return 1;
    krelSetClearColor(0.12f, 0.1f, 0.18f);

    /* Codes 32 to 126 of "Liberation Sans" (or the nearest installed face), rendered 64 pixels
       high into 64 x 64 cells, 16 to an atlas row, 2 pixels of margin around each glyph. */
    font = krelGenFont(64, "Liberation Sans", 64, 64, 32, 126, 16, 2, 0);
    if (!font) {
        fprintf(stderr, "text_font: no font could be generated\n");
        krelDestroy();
        return 1;
    }

    title = AddText("KestrelLib text", 2, 0.3f, 0.4f);
    /* A carriage return goes back to X, a line feed down one line: "\r\n" starts a new line. */
    lines = AddText("Text sprites draw with a glyph atlas.\r\nEach line ends with \"\\r\\n\".",
                    0.3f, 1.2f, 0.2f);
    timeLine = AddText("", 0, 2.5f, 0.25f);
    blinking = AddText("Escape ends the program", 0.3f, 2.5f, 0.2f);
    if (!title || !lines || !timeLine || !blinking) return 1;
    title->Centered = 1; /* X is the middle of the line */
    title->ColorR = 1, title->ColorG = 0.8f, title->ColorB = 0.2f;
    lines->LineSpacing = 0.08f;
    timeLine->ColorR = 0.5f, timeLine->ColorG = 1, timeLine->ColorB = 0.6f;
    blinking->BlinkTime = 500; /* alternates with the blink colour every 500 ms */
    blinking->BlinkR = 1, blinking->BlinkG = 0.3f, blinking->BlinkB = 0.3f, blinking->BlinkA = 1;

    if (krelAddTimer(1, OnClockTick, 100) < 0) return 1;
    krelStart();
    return 0;
}
