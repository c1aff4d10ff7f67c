#include "DemoMenus.h"

#include "PixelFont.h"
#include "RgbaCanvas.h"

namespace {

int const PICTURE_SIZE = 512;
// Buttons are drawn this far inside their hit boxes, so that the drawn
// button is clickable everywhere, border included.
int const BUTTON_INSET = 3;

Rgba const panelColour{16, 28, 56, 190};
Rgba const headingColour{255, 220, 120, 235};

void drawButton(RgbaCanvas& canvas, DemoMenus::Button const& button)
{
    int const x0 = button.x0 + BUTTON_INSET;
    int const y0 = button.y0 + BUTTON_INSET;
    int const x1 = button.x1 - BUTTON_INSET;
    int const y1 = button.y1 - BUTTON_INSET;
    canvas.fillRoundedRectangle(x0, y0, x1, y1, 6, Rgba{30, 50, 90, 255});
    RgbaCanvas face(x1 - x0 - 3, y1 - y0 - 3);
    face.fillVerticalGradient(0, 0, face.getWidth() - 1, face.getHeight() - 1,
                              Rgba{110, 160, 225, 255}, Rgba{50, 95, 170, 255});
    for (int y = 0; y < face.getHeight(); ++y)
        for (int x = 0; x < face.getWidth(); ++x) {
            // Only inside the rounded border.
            if (canvas.getPixel(x0 + 2 + x, y0 + 2 + y).a == 255)
                canvas.setPixel(x0 + 2 + x, y0 + 2 + y, face.getPixel(x, y));
        }
    // The largest text scale whose label fits the button.
    int scale = 2;
    while (scale > 1 && PixelFont::getTextWidth(button.label, scale) > x1 - x0 - 8)
        --scale;
    PixelFont::drawTextCentred(canvas, (x0 + x1) / 2, (y0 + y1) / 2, button.label, scale,
                               Rgba{255, 255, 255, 255});
}

bool writeMenu(std::string const& path, int panelBottom,
               std::vector<DemoMenus::Button> const& buttons,
               std::vector<std::pair<int, char const*>> const& headings)
{
    RgbaCanvas canvas(PICTURE_SIZE, PICTURE_SIZE);
    canvas.fillRoundedRectangle(24, 2, PICTURE_SIZE - 3, panelBottom, 14, panelColour);
    for (auto const& heading : headings)
        PixelFont::drawText(canvas, 51, heading.first, heading.second, 2, headingColour);
    for (DemoMenus::Button const& button : buttons)
        drawButton(canvas, button);
    return canvas.savePng(path, true);
}

}

std::vector<DemoMenus::Button> const& DemoMenus::getMainMenuButtons()
{
    static std::vector<Button> const buttons = {
        {51, 151, 149, 214, "Resume"},
        {51, 251, 149, 314, "Options"},
        {51, 351, 149, 414, "Quit"},
    };
    return buttons;
}

std::vector<DemoMenus::Button> const& DemoMenus::getOptionsMenuButtons()
{
    // Display modes in two rows of four columns (x 51-149, 150-249, 250-349,
    // 350-449), view distance and shadows in two columns.
    static std::vector<Button> const buttons = {
        {201, 11, 269, 49, "Back"},
        {51, 151, 149, 199, "Window"},     {150, 151, 249, 199, "Full"},
        {250, 151, 349, 199, "640x480"},   {350, 151, 449, 199, "800x600"},
        {51, 201, 149, 249, "1024x768"},   {150, 201, 249, 249, "1280x1024"},
        {250, 201, 349, 249, "1280x800"},  {350, 201, 449, 249, "1920x1200"},
        {51, 351, 149, 399, "Nearer"},     {150, 351, 249, 399, "Farther"},
        {51, 451, 149, 499, "Off"},        {150, 451, 249, 499, "On"},
    };
    return buttons;
}

bool DemoMenus::writeMainMenuPicture(std::string const& path)
{
    // The game writes the credits and the frame rate at (155, 100) and one
    // line below: the panel is left plain there, and reaches far enough
    // right to hold them.
    return writeMenu(path, 440, getMainMenuButtons(), {{40, "Kelvane"}});
}

bool DemoMenus::writeOptionsMenuPicture(std::string const& path)
{
    return writeMenu(path, 509, getOptionsMenuButtons(),
                     {{22, "Options"}, {126, "Display"}, {326, "View distance"}, {426, "Shadows"}});
}

bool DemoMenus::writePointerPicture(std::string const& path)
{
    // The classic arrow with its tail, as a polygon; pixels whose centre lies
    // inside are filled, those with an outside neighbour form the outline.
    static float const outline[][2] = {{0, 0}, {0, 22}, {5.5f, 17}, {9.5f, 27},
                                       {14, 25}, {10, 16}, {17, 16}};
    int const corners = sizeof(outline) / sizeof(outline[0]);
    auto inside = [&](int x, int y) {
        float const px = x + 0.5f;
        float const py = y + 0.5f;
        bool in = false;
        for (int i = 0, j = corners - 1; i < corners; j = i++) {
            float const xi = outline[i][0], yi = outline[i][1];
            float const xj = outline[j][0], yj = outline[j][1];
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                in = !in;
        }
        return in;
    };
    RgbaCanvas canvas(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (inside(x, y)) {
                bool const edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) ||
                                  !inside(x, y + 1);
                canvas.setPixel(x, y, edge ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255});
            }
    return canvas.savePng(path, true);
}
