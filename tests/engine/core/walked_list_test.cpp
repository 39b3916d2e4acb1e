// The one rule for a list that changes while it is walked (list.h): added
// items wait for the next walk, removed ones are skipped, nested walks see the
// list as it is when they begin, and the owner of a list outlives the walk.
#include "engine/core/list.h"
#include "engine/ui/ui.h"
#include "tests/engine/test_support.h"

namespace era::test {
namespace {

std::vector<int> walkOnce(WalkedList<int>& list, const std::function<void(int)>& during = {}) {
    std::vector<int> seen;
    list.walk([&](int i) {
        seen.push_back(i);
        if (during) during(i);
    });
    return seen;
}

std::vector<int> items(const WalkedList<int>& list) { return {list.begin(), list.end()}; }

TEST(WalkedList, AnItemAddedDuringAWalkIsVisitedFromTheNextWalkOn) {
    WalkedList<int> list;
    list.add(1);
    list.add(2);
    EXPECT_EQ(walkOnce(list, [&](int i) { list.add(i * 10); }), (std::vector<int>{1, 2}));
    EXPECT_EQ(items(list), (std::vector<int>{1, 2, 10, 20}));
    EXPECT_EQ(walkOnce(list), (std::vector<int>{1, 2, 10, 20}));
}

TEST(WalkedList, AnItemRemovedDuringAWalkIsNotVisitedAfterItAndTheOrderStays) {
    struct Case {
        const char* what;
        int removedAt;  // the visit that removes
        int removed;
        std::vector<int> seen;
        std::vector<int> after;
    };
    const Case cases[] = {
        {"a later item", 1, 3, {1, 2, 4}, {1, 2, 4}},
        {"the item being visited", 2, 2, {1, 2, 3, 4}, {1, 3, 4}},
        {"an item already visited", 3, 1, {1, 2, 3, 4}, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WalkedList<int> list;
        for (int i : {1, 2, 3, 4}) list.add(i);
        EXPECT_EQ(walkOnce(list, [&](int i) {
                      if (i == c.removedAt) list.remove(c.removed);
                      if (i == c.removedAt) EXPECT_EQ(list.size(), 3u) << "counted out at once";
                  }),
                  c.seen);
        EXPECT_EQ(items(list), c.after);
        EXPECT_EQ(walkOnce(list), c.after);
    }

    // Removing everything and adding again inside one visit: nothing more this walk.
    WalkedList<int> list;
    for (int i : {1, 2, 3}) list.add(i);
    EXPECT_EQ(walkOnce(list, [&](int i) {
                  if (i == 1) {
                      list.clear();
                      list.add(7);
                  }
              }),
              (std::vector<int>{1}));
    EXPECT_EQ(items(list), (std::vector<int>{7}));

    // A visit that throws still ends the walk properly: the removal is swept.
    EXPECT_THROW(walkOnce(list, [&](int) {
                     list.remove(7);
                     throw std::runtime_error("step failed");
                 }),
                 std::runtime_error);
    EXPECT_TRUE(list.empty());
    list.add(8);
    EXPECT_EQ(walkOnce(list), (std::vector<int>{8}));
}

TEST(WalkedList, ANestedWalkSeesTheListAsItIsWhenItBegins) {
    WalkedList<int> list;
    for (int i : {1, 2, 3}) list.add(i);
    std::vector<std::string> seen;
    list.walk([&](int outer) {
        seen.push_back("outer " + std::to_string(outer));
        if (outer != 1) return;
        list.add(4);     // added before the inner walk: the inner walk sees it
        list.remove(2);  // removed: neither walk visits it again
        list.walk([&](int inner) {
            seen.push_back("inner " + std::to_string(inner));
            if (inner == 3) list.remove(3);  // the outer walk has not reached it yet
        });
    });
    EXPECT_THAT(seen, ::testing::ElementsAre("outer 1", "inner 1", "inner 3", "inner 4"));
    EXPECT_EQ(items(list), (std::vector<int>{1, 4}));
}

// Outside a walk, removals are swept lazily (the removed entries stay until
// they outnumber the live ones): whatever the order of adds and removals, the
// list reads, walks and counts as a plain vector would.
TEST(WalkedList, RemovalsInAnyOrderLeaveTheListAsAVectorWouldBe) {
    WalkedList<int> list;
    std::vector<int> model;
    uint32_t x = 7;
    auto next = [&] { return (x = x * 1103515245u + 12345u) >> 16; };
    int fresh = 0;
    for (int step = 0; step < 3000; ++step) {
        const uint32_t op = next() % 10;
        if (op < 5 || model.empty()) {
            list.add(fresh);
            model.push_back(fresh++);
        } else if (op < 7) {  // the oldest, as a whole scene leaves
            list.remove(model.front());
            model.erase(model.begin());
        } else if (op < 9) {  // any one
            const size_t at = next() % model.size();
            list.remove(model[at]);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (step % 7 == 0) {
            list.clear();
            model.clear();
        } else {  // a walk that removes what it visits, every other item
            std::vector<int> visited;
            list.walk([&](int i) {
                visited.push_back(i);
                if (i % 2 == 0) list.remove(i);
            });
            ASSERT_EQ(visited, model) << "step " << step;
            std::erase_if(model, [](int i) { return i % 2 == 0; });
        }
        list.remove(-1);  // not listed: changes nothing
        ASSERT_EQ(items(list), model) << "step " << step;
        ASSERT_EQ(list.size(), model.size());
        ASSERT_EQ(list.empty(), model.empty());
        if (!model.empty()) {
            ASSERT_TRUE(list.contains(model.back()));
            ASSERT_FALSE(list.contains(fresh));
        }
    }
    EXPECT_EQ(walkOnce(list), model);
}

// A list's owner destroyed by one of its own visits: the destroy waits for the
// end of the frame, so the walk finishes over a live list.
class WalkedListOwner : public EngineTest {};

TEST_F(WalkedListOwner, AButtonDestroyedByItsOwnListenerFinishesTheClickAndGoesAtTheEndOfTheFrame) {
    Probe& owner = probe("Owner");
    GameObject& object = engine.createObject("Button");
    Button& button = object.AddComponent<Button>();
    Ref<Button> handle(button);
    std::vector<int> heard;
    button.AddListener(owner, [&] {
        heard.push_back(1);
        engine.destroy(object);
    });
    button.AddListener(owner, [&] { heard.push_back(2); });
    button.Click();
    EXPECT_EQ(heard, (std::vector<int>{1, 2}));
    EXPECT_TRUE(handle) << "alive until the end of the frame";
    frames(1);
    EXPECT_FALSE(handle);
    EXPECT_EQ(log().errorCount(), 0u) << log().lastError();
}

}  // namespace
}  // namespace era::test
