#include <gtest/gtest.h>

#include <vector>

#include "frame_tools.h"

namespace qmx {
namespace {

using Values = std::vector<std::uint8_t>;

// A 2 x 3 frame that no flip or rotation maps onto itself:
//   1 2 3
//   4 5 6
const Values kFrame{1, 2, 3, 4, 5, 6};

struct ToolCase {
    FrameTool tool;
    Values expected;
};

TEST(FrameTools, EachToolOnAnAsymmetricFrame) {
    const ToolCase cases[] = {
        {FrameTool::FlipLeftRight, {3, 2, 1, 6, 5, 4}},
        {FrameTool::FlipTopBottom, {4, 5, 6, 1, 2, 3}},
        {FrameTool::Invert, {254, 253, 252, 251, 250, 249}},
        {FrameTool::Rotate180, {6, 5, 4, 3, 2, 1}},
        {FrameTool::ScrollUp, {4, 5, 6, 1, 2, 3}},
        {FrameTool::ScrollDown, {4, 5, 6, 1, 2, 3}},
        {FrameTool::ScrollLeft, {2, 3, 1, 5, 6, 4}},
        {FrameTool::ScrollRight, {3, 1, 2, 6, 4, 5}},
    };
    for (const ToolCase& c : cases) {
        Values frame = kFrame;
        ApplyFrameTool(c.tool, frame, 2, 3);
        EXPECT_EQ(frame, c.expected) << FrameToolName(c.tool);
    }
}

TEST(FrameTools, ScrollsWrapOnTallerFramesAndUndoEachOther) {
    // 3 x 2:  1 2 / 3 4 / 5 6
    Values frame{1, 2, 3, 4, 5, 6};
    ApplyFrameTool(FrameTool::ScrollUp, frame, 3, 2);
    EXPECT_EQ(frame, (Values{3, 4, 5, 6, 1, 2}));
    ApplyFrameTool(FrameTool::ScrollDown, frame, 3, 2);
    EXPECT_EQ(frame, (Values{1, 2, 3, 4, 5, 6}));
    ApplyFrameTool(FrameTool::ScrollDown, frame, 3, 2);
    EXPECT_EQ(frame, (Values{5, 6, 1, 2, 3, 4}));
    // Invert twice, flips twice and rotation twice give the frame back; rotation is both flips.
    for (FrameTool tool : {FrameTool::Invert, FrameTool::FlipLeftRight, FrameTool::Rotate180}) {
        Values twice = kFrame;
        ApplyFrameTool(tool, twice, 2, 3);
        ApplyFrameTool(tool, twice, 2, 3);
        EXPECT_EQ(twice, kFrame) << FrameToolName(tool);
    }
    Values both = kFrame;
    ApplyFrameTool(FrameTool::FlipLeftRight, both, 2, 3);
    ApplyFrameTool(FrameTool::FlipTopBottom, both, 2, 3);
    Values rotated = kFrame;
    ApplyFrameTool(FrameTool::Rotate180, rotated, 2, 3);
    EXPECT_EQ(both, rotated);
}

TEST(FrameTools, OnlyTheShapeIsTouchedAndBadShapesChangeNothing) {
    // Values past rows x columns (the rest of a span) stay as they are.
    Values frame{1, 2, 3, 4, 5, 6, 99};
    ApplyFrameTool(FrameTool::Rotate180, frame, 2, 3);
    EXPECT_EQ(frame, (Values{6, 5, 4, 3, 2, 1, 99}));
    Values small{1, 2, 3};
    for (FrameTool tool : kFrameTools) {
        ApplyFrameTool(tool, small, 2, 3);  // too few values
        ApplyFrameTool(tool, small, 0, 3);
        ApplyFrameTool(tool, small, 3, -1);
    }
    EXPECT_EQ(small, (Values{1, 2, 3}));
    // One row or one column: scrolling along the short side leaves the frame as it is.
    Values row{1, 2, 3};
    ApplyFrameTool(FrameTool::ScrollUp, row, 1, 3);
    EXPECT_EQ(row, (Values{1, 2, 3}));
    ApplyFrameTool(FrameTool::ScrollLeft, row, 1, 3);
    EXPECT_EQ(row, (Values{2, 3, 1}));
}

}  // namespace
}  // namespace qmx
