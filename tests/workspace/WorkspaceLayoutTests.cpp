/*
 * Checks the pure functions of WorkspaceLayout against hand-worked rectangles, then checks that a
 * MainComponent and its side panels place their children at those rectangles. The main layout puts
 * a 180-pixel panel at each side and a centre area 5 pixels in from each panel. The centre is
 * split into two compare views.
 */
#include "tests/workspace/WorkspaceTestSupport.h"
#include "workspace/WorkspaceLayout.h"

#include <gtest/gtest.h>

namespace
{
using namespace WorkspaceTestSupport;

TEST (WorkspaceLayout, CentreSplitsInIntegerHalves)
{
    struct Case
    {
        int width;
        WorkspaceLayout::MainLayout expected;
    };
    // At width 1000 the centre is 1000 − 2 × 180 − 2 × 5 = 630 wide. Each compare view is 314
    // wide, and the result view starts at 185 + 314 + 2 = 501.
    const Case cases[] {
        { 1000, { { 0, 0, 180, 700 }, { 820, 0, 180, 700 }, { 185, 0, 630, 700 }, { 185, 0, 314, 700 }, { 501, 0, 314, 700 } } },
        // Odd centre: half is truncated, and 6 pixels remain after the right compare view.
        { 1001, { { 0, 0, 180, 700 }, { 821, 0, 180, 700 }, { 185, 0, 631, 700 }, { 185, 0, 314, 700 }, { 501, 0, 314, 700 } } },
        // Too narrow for any view: sizes clamp to 0.
        { 300, { { 0, 0, 180, 700 }, { 120, 0, 180, 700 }, { 185, 0, 0, 700 }, { 185, 0, 0, 700 }, { 151, 0, 0, 700 } } },
    };

    for (const auto& c : cases)
    {
        const auto layout = WorkspaceLayout::mainLayout (c.width, 700);
        EXPECT_EQ (layout.leftPanel, c.expected.leftPanel) << c.width;
        EXPECT_EQ (layout.rightPanel, c.expected.rightPanel) << c.width;
        EXPECT_EQ (layout.singleView, c.expected.singleView) << c.width;
        EXPECT_EQ (layout.sourceView, c.expected.sourceView) << c.width;
        EXPECT_EQ (layout.resultView, c.expected.resultView) << c.width;
    }

    // At width 1001 the centre grows to 631, but each half is still 314. The extra pixel goes into
    // the gap before the right panel, which becomes 6, while the views stay 2 apart.
    const auto odd = WorkspaceLayout::mainLayout (1001, 700);
    EXPECT_EQ (odd.rightPanel.getX() - odd.resultView.getRight(), 6);
    EXPECT_EQ (odd.resultView.getX() - odd.sourceView.getRight(), 2);
}

TEST (WorkspaceLayout, RightPanelAtHeight700)
{
    const auto layout = WorkspaceLayout::rightPanelLayout (180, 700);
    EXPECT_EQ (layout.locateFacesToggle, juce::Rectangle<int> (36, 0, 144, 100));
    EXPECT_EQ (layout.faceList, juce::Rectangle<int> (0, 100, 180, 600));
}

// The tables are what the components use.
class WorkspaceComponentLayout : public WorkspaceTest
{
};

TEST_F (WorkspaceComponentLayout, ChildrenSitWhereTheTablesSay)
{
    main->setSize (1001, 700);
    const auto expected = WorkspaceLayout::mainLayout (1001, 700);
    EXPECT_EQ (left().getBounds(), expected.leftPanel);
    EXPECT_EQ (right().getBounds(), expected.rightPanel);
    EXPECT_EQ (main->getSingleImageView().getBounds(), expected.singleView);
    EXPECT_EQ (main->getSourceImageView().getBounds(), expected.sourceView);
    EXPECT_EQ (main->getResultImageView().getBounds(), expected.resultView);

    EXPECT_EQ (right().getLocateFacesButton().getBounds(), juce::Rectangle<int> (36, 0, 144, 100));
    EXPECT_EQ (right().getFaceList().getBounds(), juce::Rectangle<int> (0, 100, 180, 600));
    EXPECT_EQ (right().getFaceList().getListBox().getRowHeight(), 180);

    // The left panel's children must match leftPanelLayout's rectangles index by index. Each
    // child's index must equal its position, so children are added in the order the table lists
    // them.
    const auto children = left().getChildrenInOrder();
    const auto bounds = WorkspaceLayout::leftPanelLayout();
    for (size_t i = 0; i < children.size(); ++i)
    {
        EXPECT_EQ (children[i]->getBounds(), bounds[i]) << i;
        EXPECT_EQ (left().getIndexOfChildComponent (children[i]), (int) i); // added in declaration order
    }
    EXPECT_EQ (left().getSmoothSlider().getBounds(), juce::Rectangle<int> (25, 485, 150, 35));
    EXPECT_EQ (left().getAboutEntry().getBounds().getBottom(), 730);

    // The strips between the children show the workspace background.
    const auto snapshot = main->createComponentSnapshot ({ 180, 0, 5, 10 });
    EXPECT_EQ (snapshot.getPixelAt (2, 5), juce::Colour (0xff282828));
}
} // namespace
