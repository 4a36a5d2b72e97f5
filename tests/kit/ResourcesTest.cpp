// Bitmaps loaded by resource number from the module itself (Win32 resources
// on Windows, generated tables elsewhere), numbered by one resource script.
#include <gtest/gtest.h>

#include "kit/CBitmap.h"
#include "kit/ResourceStore.h"

namespace {

TEST(Resources, BitmapsLoadByNumberWithTheirPixels) {
    CBitmap* image = new CBitmap(201);
    ASSERT_TRUE(image->isLoaded());
    EXPECT_EQ(image->getWidth(), 4);
    EXPECT_EQ(image->getHeight(), 2);
    EXPECT_EQ(image->getPixels().at(1, 0), (CColor{0, 255, 0, 128}));
    EXPECT_EQ(image->getPixels().at(3, 1), (CColor{200, 100, 50, 200}));
    image->forget();

    CBitmap* strip = new CBitmap(202);
    ASSERT_TRUE(strip->isLoaded());
    EXPECT_EQ(strip->getHeight(), 6);
    EXPECT_EQ(strip->getPixels().at(0, 5), (CColor{0, 0, 255, 255}));
    strip->forget();
}

TEST(Resources, UnknownNumbersGiveEmptyBitmaps) {
    for (long id : {0L, -1L, 200L, 999L, 70000L}) {
        CBitmap* missing = new CBitmap(id);
        EXPECT_FALSE(missing->isLoaded()) << id;
        EXPECT_EQ(missing->getWidth(), 0);
        missing->forget();
        resources::ResourceBytes bytes;
        EXPECT_FALSE(resources::findPng(int(id), bytes)) << id;
    }
}

} // namespace
