// A frame's texts are views into the frame's own store: they must read the same
// after the store grows, in a copy after the original is cleared and refilled,
// and after a move.
#include "engine/core/render_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace era {
namespace {

// Many labels, long enough to leave a string's own room, so the store grows several times.
RenderFrame frameWithLabels(int count, const std::string& stem) {
    RenderFrame f;
    for (int i = 0; i < count; ++i) {
        const std::string text = stem + " label number " + std::to_string(i);
        if (i % 3 == 0) {
            f.worldTexts.emplace_back().text = f.keepText(text);
        } else {
            f.canvas.emplace_back().text = f.keepText(text);
        }
    }
    return f;
}

void expectLabels(const RenderFrame& f, int count, const std::string& stem) {
    size_t world = 0, canvas = 0;
    for (int i = 0; i < count; ++i) {
        const std::string want = stem + " label number " + std::to_string(i);
        const std::string_view got = i % 3 == 0 ? f.worldTexts.at(world++).text : f.canvas.at(canvas++).text;
        ASSERT_EQ(got, want) << "label " << i;
    }
}

TEST(RenderFrameText, ViewsSurviveGrowthCopiesAndMoves) {
    RenderFrame f = frameWithLabels(500, "first");
    expectLabels(f, 500, "first");

    RenderFrame copy = f;
    f.clear();
    f = frameWithLabels(40, "second");  // the original's store is reused and overwritten
    expectLabels(copy, 500, "first");
    expectLabels(f, 40, "second");

    RenderFrame assigned;
    assigned = copy;
    copy.clear();
    expectLabels(assigned, 500, "first");

    RenderFrame moved = std::move(assigned);
    expectLabels(moved, 500, "first");

    // A view of storage outside the frame (a literal) is left as it is.
    moved.canvas.emplace_back().text = "outside";
    RenderFrame again = moved;
    EXPECT_EQ(again.canvas.back().text.data(), moved.canvas.back().text.data());
    EXPECT_TRUE(f.keepText("").empty());
}

TEST(RenderFrameText, ASteadyFrameKeepsItsTextsWithoutGrowing) {
    RenderFrame f = frameWithLabels(100, "steady");
    f.clear();
    f = frameWithLabels(100, "steady");  // move-assigned: the store of the new frame
    const char* store = f.canvas.front().text.data();
    for (int frame = 0; frame < 3; ++frame) {
        f.clear();
        for (int i = 0; i < 100; ++i) {
            const std::string text = "steady label number " + std::to_string(i);
            (i % 3 == 0 ? f.worldTexts.emplace_back().text : f.canvas.emplace_back().text) = f.keepText(text);
        }
        expectLabels(f, 100, "steady");
        EXPECT_EQ(f.canvas.front().text.data(), store) << "the store moved in frame " << frame;
    }
}

}  // namespace
}  // namespace era
