/*
 * Builds an engine on an empty registry and runs one frame.
 */
#include "engine/core/engine.h"
#include "engine/serialize/registry.h"
#include <gtest/gtest.h>
TEST(Smoke, builds) { era::ComponentRegistry r; era::Engine e(r); e.frame(1.0/30); SUCCEED(); }
