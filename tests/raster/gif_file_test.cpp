// Saving a GIF file: in place whole, or the stage that failed with the old
// file kept; and the palette of a colour-slot table.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include "raster/raster.h"
#include "tests/support/scratch.h"

namespace {

// A file that cannot be opened gives an empty string, which differs from the "old" the tests
// expect.
std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using GifFile = ScratchFolder;

// One file goes through three saves in order: refused because it exists, failed while writing,
// then replaced. The first two must leave "old" in place, so each starts from the same state.
TEST_F(GifFile, EachStageThatFailsKeepsTheOldFileAndSaysWhy) {
    RasterImage* image = createImage(8, 8);
    ASSERT_NE(image, nullptr);
    allocateColour(image, 0, 0, 0);
    setPixel(image, 3, 3, 0);
    const std::string name = (root / "chart.gif").string();
    {
        // The enclosing block closes the stream, so "old" has reached the file before the first
        // save.
        std::ofstream old(name);
        old << "old";
    }
    ReplaceFile file;
    EXPECT_EQ(saveGifFile(image, name.c_str(), replaceNothing, &file, false), gifNotBegun);
    EXPECT_EQ(file.error, EEXIST);
    EXPECT_EQ(contents(name), "old");

    setReplaceBackend(&replaceOnFailingDisk);
    setReplaceWriteFailure(1, ENOSPC);
    EXPECT_EQ(saveGifFile(image, name.c_str(), replaceExisting, &file, false), gifNotPut);
    // The failure and the backend are put back before the checks, so that the last save below
    // works on the real disk.
    setReplaceWriteFailure(0, 0);
    setReplaceBackend(nullptr);
    EXPECT_EQ(file.error, ENOSPC);
    EXPECT_EQ(contents(name), "old");
    EXPECT_EQ(folderNames(root).size(), 1u);  // no temporary file left

    EXPECT_EQ(saveGifFile(image, name.c_str(), replacePlainFile, &file, false), gifSaved);
    EXPECT_EQ(contents(name).substr(0, 6), "GIF87a");
    destroyImage(image);
}

// Entry i goes to slot i and is read as 0xRRGGBB. The last entry is 0x123456 and not white, so its
// three different parts, 0x12, 0x34 and 0x56, would reveal swapped channels.
TEST(ColourSlots, APaletteGoesIntoItsSlotsInOrder) {
    const uint32_t palette[colourSlots] = {0x000000, 0x0000A0, 0x00A000, 0x00A0A0, 0xA00000, 0xA000A0,
                                           0xA0A000, 0xA0A0A0, 0x606060, 0x0000FF, 0x00FF00, 0x00FFFF,
                                           0xFF0000, 0xFF00FF, 0xFFFF00, 0x123456};
    RasterImage* image = createImage(1, 1);
    ASSERT_NE(image, nullptr);
    allocateColours(image, palette);
    ASSERT_EQ(image->colourCount, colourSlots);
    EXPECT_EQ(image->red[colourDarkYellow], 0xA0);
    EXPECT_EQ(image->blue[colourDarkYellow], 0);
    EXPECT_EQ(image->green[colourDarkGrey], 0x60);
    EXPECT_EQ(image->red[colourWhite], 0x12);
    EXPECT_EQ(image->green[colourWhite], 0x34);
    EXPECT_EQ(image->blue[colourWhite], 0x56);
    destroyImage(image);
}

}  // namespace
