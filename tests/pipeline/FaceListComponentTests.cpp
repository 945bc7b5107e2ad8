#include "pipeline/FaceListComponent.h"
#include "pipeline/LoadingJob.h"
#include "tests/workspace/WorkspaceTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace WorkspaceTestSupport;

const juce::Colour listBackground { 0xff1e1e1e };

class FaceList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetWorkspace();
        list.setSize (180, 400);
    }
    void TearDown() override { resetWorkspace(); }

    juce::Image snapshot() { return list.createComponentSnapshot (list.getLocalBounds()); }

    FaceListComponent list;
};

TEST_F (FaceList, ShowsEachFaceInACircleOnASquareRow)
{
    workspace.faceThumbnails = { solidPicture (64, 64, juce::Colours::red), solidPicture (30, 60, juce::Colours::blue) };
    list.refresh();
    EXPECT_EQ (list.getListBox().getRowHeight(), 180);

    const auto image = snapshot();
    // Row 0: a circle of diameter 160 centred at (90, 90).
    EXPECT_EQ (image.getPixelAt (90, 90), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (90, 12), juce::Colours::red);     // just inside the top of the circle
    EXPECT_EQ (image.getPixelAt (90, 7), listBackground);          // in the 10-pixel margin
    EXPECT_EQ (image.getPixelAt (20, 20), listBackground);         // a corner, outside the circle
    EXPECT_EQ (image.getPixelAt (160, 160), listBackground);
    // Row 1: a portrait thumbnail is fitted by its height, so the circle's sides stay background.
    EXPECT_EQ (image.getPixelAt (90, 270), juce::Colours::blue);
    EXPECT_EQ (image.getPixelAt (30, 270), listBackground);
}

TEST_F (FaceList, RowsOfThePreviousPictureStayEmptyUntilTheNextDetection)
{
    workspace.faceThumbnails = { solidPicture (64, 64, juce::Colours::red) };
    list.refresh();

    // What Open does: the thumbnails go, the list is only repainted.
    clearFaceThumbnails();
    list.repaint();
    EXPECT_EQ (list.getListBox().getModel()->getNumRows(), 0);

    const auto image = snapshot();
    for (auto point : { juce::Point<int> (90, 90), juce::Point<int> (20, 20), juce::Point<int> (90, 300) })
        EXPECT_EQ (image.getPixelAt (point.x, point.y), listBackground) << point.toString();

    // A row narrower than 20 pixels shows its background only.
    workspace.faceThumbnails = { solidPicture (64, 64, juce::Colours::red) };
    list.setSize (15, 100);
    list.refresh();
    const auto narrow = list.createComponentSnapshot (list.getLocalBounds());
    EXPECT_EQ (narrow.getPixelAt (7, 7), listBackground);
}

TEST_F (FaceList, NullThumbnailPaintsOnlyTheBackground)
{
    workspace.faceThumbnails = { juce::Image() };
    list.refresh();
    EXPECT_EQ (snapshot().getPixelAt (90, 90), listBackground);
}
} // namespace
