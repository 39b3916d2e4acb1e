// Services: provided under an interface, found by it, replaced, taken away.
#include "engine/core/engine.h"
#include "engine/serialize/registry.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace era::test {
namespace {

// Bell and Gong ring different numbers, so the value returned tells which of them is currently
// provided.
struct Chime {
    virtual ~Chime() = default;
    virtual int ring() = 0;
};
struct Bell : Chime {
    int ring() override { return 1; }
};
struct Gong : Chime {
    int ring() override { return 2; }
};

TEST(Services, AreFoundByTheInterfaceTheyWereProvidedUnderAndReplacedOrTakenAway) {
    ComponentRegistry registry;
    Engine engine(registry);
    // The two lookups treat absence differently: find returns null, for callers that can do
    // without the service, while service throws.
    EXPECT_EQ(engine.services.find<Chime>(), nullptr) << "the engine makes no stand-ins of its own";
    EXPECT_THROW(engine.service<Chime>(), std::logic_error);

    // Both are locals handed over by address, so the engine does not own them, and each must live
    // for as long as it is provided.
    Bell bell;
    Gong gong;
    engine.services.provide<Chime>(&bell);
    EXPECT_EQ(engine.service<Chime>().ring(), 1);
    EXPECT_EQ(engine.services.find<Bell>(), nullptr) << "only under the interface named";

    engine.services.provide<Chime>(&gong);  // a test swapping in its own
    // The local variable hides the function of the same name, hence the qualified call. It must
    // reach the engine constructed in this test.
    EXPECT_EQ(era::engine().service<Chime>().ring(), 2) << "as game code reaches it";

    // Providing null takes the service away, and both lookups answer as they did at the start.
    engine.services.provide<Chime>(nullptr);
    EXPECT_EQ(engine.services.find<Chime>(), nullptr);
    EXPECT_THROW(engine.service<Chime>(), std::logic_error);
}

}  // namespace
}  // namespace era::test
