#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Text for the video's captions and labels: the desktop's sans-serif font as fontconfig names it,
// drawn by FreeType in shades of grey.
namespace velmora::video
{
// A grey picture, one byte a pixel, 0 black and 255 white, row after row.
struct GreyImage
{
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;

    GreyImage (int w, int h) : width (w), height (h), pixels ((size_t) w * (size_t) h, 0) {}
    uint8_t* row (int y) { return pixels.data() + (size_t) y * (size_t) width; }
    const uint8_t* row (int y) const { return pixels.data() + (size_t) y * (size_t) width; }
};

class GlyphFont
{
public:
    // Glyphs `pixelHeight` pixels from baseline to baseline.
    explicit GlyphFont (int pixelHeight);
    ~GlyphFont();

    GlyphFont (const GlyphFont&) = delete;
    GlyphFont& operator= (const GlyphFont&) = delete;

    // Empty once a font is ready, else why there is none.
    const std::string& problem() const noexcept { return why; }

    int lineHeight() const noexcept { return height; }
    int ascent() const noexcept { return above; }

    // The width the UTF-8 text takes, in pixels.
    int widthOf (const std::string& text);

    // Draws the UTF-8 text in white with its baseline at y, from x on; what falls outside is cut.
    void draw (GreyImage& image, const std::string& text, int x, int baseline);

private:
    struct Glyph
    {
        int left = 0, top = 0, advance = 0, width = 0, rows = 0;
        std::vector<uint8_t> coverage;
    };

    struct Library;
    std::unique_ptr<Library> library;
    std::map<uint32_t, Glyph> glyphs;
    std::string why;
    int height = 0, above = 0;

    const Glyph& glyphOf (uint32_t codePoint);
};

// The code points of UTF-8 text; a byte that starts no character counts as U+FFFD.
std::vector<uint32_t> codePointsOf (const std::string& text);
} // namespace velmora::video
