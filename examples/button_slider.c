/* A button and a slider: clicking the button gives the square its next colour, and the slider
   sets the square's size. Both images are drawn into memory: the button's as a strip of four
   states (normal, pressed, under the pointer, disabled), the slider's as the track in the left
   half and the knob in the middle of the right half. Escape or closing the window ends it. */
#include <stdio.h>

#include "kestrel.h"
#include "kestrel_platform.h"

#define BUTTON_W 128 /* pixels of one state's image */
#define BUTTON_H 32
#define SLIDER_W 256
#define SLIDER_H 32

static const TKRELColor colours[] = {
    {0.9f, 0.3f, 0.2f, 1}, {0.2f, 0.8f, 0.3f, 1}, {0.3f, 0.5f, 1, 1}, {1, 0.85f, 0.2f, 1}};
static int colour;
static PFont font;
static PSpriteEx square;
static PTextSprite sizeLabel;

static void SetPixel(uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

/* The button's strip: one framed panel per state, a shade of its own each. */
static PTexture MakeButtonTexture(void) {
    static uint8_t pixels[4 * BUTTON_W * BUTTON_H * 4];
    static const uint8_t shade[4] = {90, 50, 130, 70}; /* bsNormal, bsDown, bsEnabled, bsDisabled */
    for (int y = 0; y < BUTTON_H; ++y)
        for (int x = 0; x < 4 * BUTTON_W; ++x) {
            int state = x / BUTTON_W, inX = x % BUTTON_W;
            int frame = inX < 3 || inX >= BUTTON_W - 3 || y < 3 || y >= BUTTON_H - 3;
            uint8_t s = shade[state];
            if (frame)
                SetPixel(&pixels[(y * 4 * BUTTON_W + x) * 4], 200, 200, 220, 255);
            else
                SetPixel(&pixels[(y * 4 * BUTTON_W + x) * 4], s / 2, s / 2, s, 255);
        }
    return krelAddDirectTexture(pixels, sizeof pixels, 4 * BUTTON_W, BUTTON_H, 32, tfLinear,
                                tmModulate, tcqNone, 1);
}

/* The slider's image: a groove across the left half; in the right half, drawn as wide as the
   track and centred on the knob's position, only the knob in its middle is opaque. */
static PTexture MakeSliderTexture(void) {
    static uint8_t pixels[SLIDER_W * SLIDER_H * 4];
    for (int y = 0; y < SLIDER_H; ++y)
        for (int x = 0; x < SLIDER_W; ++x) {
            uint8_t* p = &pixels[(y * SLIDER_W + x) * 4];
            const int half = SLIDER_W / 2, middle = half + half / 2;
            int groove = y >= SLIDER_H / 3 && y < 2 * SLIDER_H / 3; /* its middle third */
            int knob = x >= middle - 6 && x < middle + 6;           /* 12 pixels wide */
            if (x < half)
                SetPixel(p, 40, 40, 50, groove ? 255 : 0);
            else
                SetPixel(p, 230, 230, 240, knob ? 255 : 0);
        }
    return krelAddDirectTexture(pixels, sizeof pixels, SLIDER_W, SLIDER_H, 32, tfNearest,
                                tmModulate, tcqNone, 1);
}

/* A push button reports bchMouseUp when it is released with the pointer still over it. */
static void OnButton(TButtonChanges change) {
    if (change != bchMouseUp) return;
    colour = (colour + 1) % (int)(sizeof colours / sizeof colours[0]);
    square->Color = colours[colour];
}

/* Called with the new value, 0 to 100, while the knob is dragged or the track clicked. */
static void OnSlider(uint8_t value) {
    char text[32];
    float size = 0.3f + 1.3f * value / 100;
    square->X = 2 - size / 2; /* keep its centre at (2, 1.1) */
    square->Y = 1.1f - size / 2;
    square->Width = square->Height = size;
    snprintf(text, sizeof text, "Size %u%%", value);
    krelSetTextToSprite(text, sizeLabel);
}

static void OnInputs(uint32_t elapsed) {
    (void)elapsed;
    if (krelGetAsyncKeyState(VK_ESCAPE) & 1) krelExit();
}

static uint8_t OnClose(void) {
    krelFreeFont(font);
    return 1;
}

int main(void) {
    TCallProcs procs = {NULL, NULL, (void*)OnInputs, (void*)OnClose};
    PButtonSprite button;
    PSliderSprite slider;
    if (!krelInit(optInputsTimer | optVSync, &procs, 40, 40, 640, 480, "Button and slider", 20))
        return 1;
    krelSetClearColor(0.2f, 0.2f, 0.22f);
    font = krelGenFont(64, "Liberation Sans", 64, 64, 32, 126, 16, 2, 0); /* nil: no captions */

    square = krelAddSpriteEx(0, 0, 0);
    /* The caption is centred on the button; its glyphs 0.18 units high. */
    button = krelAddButtonSprite(0.4f, 2.3f, "Colour", font, 0.16f, 0.18f, 0);
    slider = krelAddSliderSprite(2.2f, 2.3f, 0);
    sizeLabel = krelAddTextSprite(NULL, 0);
    if (!square || !button || !slider || !sizeLabel) return 1;
    square->Color = colours[0];

    button->Texture = MakeButtonTexture();
    button->StateFrames = 4;
    button->ButtonWidth = 1.2f;
    button->ButtonHeight = 0.35f;
    button->HotR = 1, button->HotG = 0.9f, button->HotB = 0.4f; /* caption while hot or down */
    button->OnChange = OnButton;

    slider->Texture = MakeSliderTexture();
    slider->Width = 1.4f;
    slider->Height = 0.35f;
    slider->OnChange = OnSlider;
    slider->Value = 40;

    sizeLabel->Font = font;
    sizeLabel->X = 2.35f;
    sizeLabel->Y = 2.0f;
    sizeLabel->CharWidth = 0.16f;
    sizeLabel->CharHeight = 0.18f;
    OnSlider(slider->Value); /* the square's size and the label for the starting value */

    krelStart();
    return 0;
}
