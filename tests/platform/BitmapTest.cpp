// Bitmap decoding and PNG output round trip, broken and oversized input.
#include "platform/gfx/Bitmap.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <string>

#include "tests/support/TestSupport.h"

// The half-transparent pixel 0x80FF0000 must come back exactly; if colours were premultiplied, its
// red channel would drop to about 0x80 and the equality would fail.
TEST(BitmapTest, PngRoundTripKeepsStraightAlpha) {
    Bitmap bitmap(3, 2, 0xFF112233);
    bitmap.SetPixel(1, 0, 0x80FF0000);
    bitmap.SetPixel(2, 1, 0x00000000);
    const std::string path = testsupport::TempRoot() + "/round.png";
    ASSERT_TRUE(bitmap.SavePng(path.c_str()));
    const std::string bytes = testsupport::ReadFile(path);
    auto decoded = Bitmap::Decode(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Width(), 3);
    EXPECT_EQ(decoded->Height(), 2);
    EXPECT_EQ(decoded->Pixel(0, 0), 0xFF112233u);
    EXPECT_EQ(decoded->Pixel(1, 0), 0x80FF0000u);
    // Only the alpha byte of the fully transparent pixel is compared, so its colour channels are
    // free to change.
    EXPECT_EQ(decoded->Pixel(2, 1) >> 24, 0u);
}

TEST(BitmapTest, RefusesBytesThatAreNoImage) {
    const std::string junk = "not an image at all";
    EXPECT_FALSE(Bitmap::Decode(junk.data(), junk.size()));
    // A null pointer with length 0 must also be refused rather than read.
    EXPECT_FALSE(Bitmap::Decode(nullptr, 0));
    // A PNG signature followed by garbage.
    const std::string truncated = std::string("\x89PNG\r\n\x1a\n", 8) + "garbage";
    EXPECT_FALSE(Bitmap::Decode(truncated.data(), truncated.size()));
}

TEST(BitmapTest, RefusesAHeaderDeclaringGiganticDimensions) {
    // A BMP header claiming 60000 x 60000 pixels at 32 bits with no pixel data behind it.
    std::string bmp(54, '\0');
    // Writes `v` little-endian into four bytes starting at `at`; 54 becomes the bytes 54, 0, 0, 0.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 60000);
    put32(22, 60000);
    bmp[26] = 1;
    bmp[28] = 32;
    // 60000 × 60000 pixels at 4 bytes each would be 14.4 billion bytes, so Decode has to refuse
    // the header instead of trying to allocate that image.
    EXPECT_FALSE(Bitmap::Decode(bmp.data(), bmp.size()));
}

TEST(BitmapTest, RemembersWhetherTheFileHadAlpha) {
    const struct {
        QImage::Format format;
        const char* type;
        bool alpha;
    } cases[] = {
        {QImage::Format_ARGB32, "PNG", true},
        {QImage::Format_RGB888, "PNG", false},
        {QImage::Format_RGB32, "JPEG", false},
        {QImage::Format_RGB888, "BMP", false},
    };
    for (const auto& c : cases) {
        QImage image(4, 4, c.format);
        // Only the ARGB case gets alpha 128 and the others stay opaque at 255, so the expected
        // HasAlpha depends on the file format alone, not on the pixel values.
        image.fill(QColor(10, 200, 30, c.alpha ? 128 : 255));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, c.type)) << c.type;
        auto decoded = Bitmap::Decode(bytes.constData(), static_cast<size_t>(bytes.size()));
        ASSERT_TRUE(decoded) << c.type;
        EXPECT_EQ(decoded->HasAlpha(), c.alpha) << c.type << " " << c.format;
    }
    EXPECT_TRUE(Bitmap(2, 2).HasAlpha());  // made in memory: 32-bit ARGB
}
