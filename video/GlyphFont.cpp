/*
 * Turns UTF-8 text into grey pixels. The constructor asks fontconfig for a sans-serif file and
 * opens it with FreeType at the wanted size; if either step fails, the reason is left in why. Both
 * widthOf and draw split their text into code points and fetch each one through glyphOf, which
 * renders a glyph on first use and keeps it in a map. Since both step by the same whole-pixel
 * advances, a measured width agrees with what is drawn.
 */
#include "GlyphFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace velmora::video
{
struct GlyphFont::Library
{
    FT_Library freetype = nullptr;
    FT_Face face = nullptr;

    ~Library()
    {
        // The face goes first: FT_Done_FreeType also destroys the faces of its library, so in the
        // other order the face would be released twice.
        if (face != nullptr)
            FT_Done_Face (face);
        if (freetype != nullptr)
            FT_Done_FreeType (freetype);
    }
};

namespace
{
std::string sansSerifFile()
{
    FcConfig* config = FcInitLoadConfigAndFonts();

    if (config == nullptr)
        return {};

    std::string file;
    FcPattern* pattern = FcNameParse ((const FcChar8*) "sans-serif");
    // FcFontMatch expects both substitutions to have been made in the pattern; they apply the
    // configured aliases and fill in the defaults.
    FcConfigSubstitute (config, pattern, FcMatchPattern);
    FcDefaultSubstitute (pattern);
    FcResult result = FcResultNoMatch;

    if (FcPattern* match = FcFontMatch (config, pattern, &result))
    {
        FcChar8* path = nullptr;

        // The path belongs to match, so it is copied into file before match is destroyed.
        if (FcPatternGetString (match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
            file = (const char*) path;

        FcPatternDestroy (match);
    }

    FcPatternDestroy (pattern);
    FcConfigDestroy (config);
    return file;
}
} // namespace

GlyphFont::GlyphFont (int pixelHeight) : library (std::make_unique<Library>())
{
    const auto file = sansSerifFile();

    if (file.empty())
    {
        why = "no font was found for the captions (fontconfig names none; install fonts-dejavu-core)";
        return;
    }

    if (FT_Init_FreeType (&library->freetype) != 0 ||
        FT_New_Face (library->freetype, file.c_str(), 0, &library->face) != 0 ||
        FT_Set_Pixel_Sizes (library->face, 0, (FT_UInt) pixelHeight) != 0)
    {
        why = "the font " + file + " could not be read";
        return;
    }

    const auto& metrics = library->face->size->metrics;
    // FreeType gives these in 64ths of a pixel, so the shift leaves whole pixels: 1216 becomes 19.
    height = (int) (metrics.height >> 6);
    above = (int) (metrics.ascender >> 6);
}

// Defined here, where Library is a complete type, as unique_ptr needs to delete it.
GlyphFont::~GlyphFont() = default;

const GlyphFont::Glyph& GlyphFont::glyphOf (uint32_t codePoint)
{
    if (const auto known = glyphs.find (codePoint); known != glyphs.end())
        return known->second;

    // If loading fails, the glyph stays empty with no advance and is cached like that: it draws
    // nothing, takes no room and is not tried again.
    Glyph glyph;
    auto* face = library->face;

    if (face != nullptr && FT_Load_Char (face, codePoint, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0)
    {
        const auto& bitmap = face->glyph->bitmap;
        glyph.left = face->glyph->bitmap_left;
        glyph.top = face->glyph->bitmap_top;
        glyph.advance = (int) (face->glyph->advance.x >> 6);
        glyph.width = (int) bitmap.width;
        glyph.rows = (int) bitmap.rows;
        glyph.coverage.resize ((size_t) glyph.width * (size_t) glyph.rows);

        // The rows in FreeType's bitmap lie pitch bytes apart, which can be more than the width;
        // coverage packs them without gaps, as draw's index expects.
        for (int y = 0; y < glyph.rows; ++y)
            std::copy_n (bitmap.buffer + y * bitmap.pitch, glyph.width,
                         glyph.coverage.begin() + (ptrdiff_t) y * glyph.width);
    }

    return glyphs.emplace (codePoint, std::move (glyph)).first->second;
}

int GlyphFont::widthOf (const std::string& text)
{
    int width = 0;

    for (const auto codePoint : codePointsOf (text))
        width += glyphOf (codePoint).advance;

    return width;
}

void GlyphFont::draw (GreyImage& image, const std::string& text, int x, int baseline)
{
    for (const auto codePoint : codePointsOf (text))
    {
        const auto& glyph = glyphOf (codePoint);

        for (int gy = 0; gy < glyph.rows; ++gy)
        {
            // top is how far the bitmap's first row lies above the baseline: with a baseline of 20
            // and a top of 9, drawing starts in row 11.
            const int y = baseline - glyph.top + gy;

            if (y < 0 || y >= image.height)
                continue;

            auto* row = image.row (y);

            for (int gx = 0; gx < glyph.width; ++gx)
            {
                const int px = x + glyph.left + gx;

                // The brighter value wins, so the faint edge of one glyph does not darken a
                // neighbour it overlaps.
                if (px >= 0 && px < image.width)
                    row[px] = std::max (row[px], glyph.coverage[(size_t) (gy * glyph.width + gx)]);
            }
        }

        x += glyph.advance;
    }
}

std::vector<uint32_t> codePointsOf (const std::string& text)
{
    std::vector<uint32_t> points;

    for (size_t n = 0; n < text.size();)
    {
        const auto lead = (unsigned char) text[n];
        // The lead byte's high bits give the length, and its low bits start the value. For C3 A9,
        // C3 >> 5 is 6, so the length is 2 and the value starts at 3; the next byte adds 29,
        // giving 3 * 64 + 41 = 233, U+00E9.
        const int length = lead < 0x80         ? 1
                           : (lead >> 5) == 6  ? 2
                           : (lead >> 4) == 14 ? 3
                           : (lead >> 3) == 30 ? 4
                                               : 0;
        uint32_t point = length == 1   ? lead
                         : length == 2 ? lead & 0x1fu
                         : length == 3 ? lead & 0x0fu
                                       : lead & 0x07u;
        // The length is checked against the end of the text before a following byte is read, so a
        // character cut off at the end becomes U+FFFD.
        bool whole = length > 0 && n + (size_t) length <= text.size();

        for (int k = 1; whole && k < length; ++k)
        {
            const auto next = (unsigned char) text[n + (size_t) k];
            whole = (next & 0xc0) == 0x80;
            point = (point << 6) | (next & 0x3fu);
        }

        points.push_back (whole ? point : 0xfffdu);
        // After a broken sequence only its first byte is passed over, so a good character right
        // behind it is still found.
        n += whole ? (size_t) length : 1;
    }

    return points;
}
} // namespace velmora::video
