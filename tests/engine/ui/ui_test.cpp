// UI: clicks by press and release through the pointer path, scene-bound method
// calls and listeners under the fault guard, fill clamping, canvas placement
// through scaled parents, what the canvas draws, and traced text sets.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/render/mesh_renderer.h"
#include "engine/serialize/registry.h"
#include "engine/ui/ui.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace era {
namespace {

namespace fs = std::filesystem;

// A game-side controller that buttons are bound to by name.
struct Controller : Component {
    // A scene file and a binding may name this component by its type, "Controller", as well as
    // reach it through one of its methods.
    ERA_COMPONENT(Controller)
    int nextLevels = 0;
    template <class V>
    void visit(V&) {}
    // Lists the methods that a binding can call, keyed by text. The text is what a scene file or a
    // PersistentCall-style entry must match, so renaming a string here breaks the bindings below
    // even though the code still compiles.
    template <class M>
    static void methods(M& m) {
        m.method("NextLevel", &Controller::NextLevel);
        m.method("Broken", &Controller::Broken);
    }
    void NextLevel() { ++nextLevels; }
    // Stands for a game method that fails in the middle of a click. Its message is compared word
    // for word in the fault test, so change both together.
    void Broken() { throw std::out_of_range("index 3 outside a list of 2"); }
};

// A component with no methods, sitting before the controller on its object.
struct Bystander : Component {
    // It offers no methods, so a binding that names no component has to search past it to reach
    // the controller.
    ERA_COMPONENT(Bystander)
    template <class V>
    void visit(V&) {}
};

// The process id and the test's name keep files apart when several test processes run at once. The
// caller removes the file; nothing here does.
fs::path tempFile(const std::string& name) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return fs::temp_directory_path() /
           ("era-ui-" + std::to_string(::getpid()) + "-" + test->name() + "-" + name);
}

// A canvas in a fresh engine with the UI system (and the render system, which
// keeps the sprite libraries), a quiet log and the trace closed.
class UIScene {
public:
    // The log is shared across tests, so it is reset first; the error and warning counts checked
    // below then start from zero.
    UIScene() {
        log().reset();
        log().setQuiet(true);
        engine.addSystem(std::make_unique<UISystem>());
        engine.addSystem(std::make_unique<RenderSystem>());
        canvas = &engine.createObject("Canvas");
        canvas->AddComponent<Canvas>();
    }
    // Closing the trace here covers a test that leaves early through an ASSERT between open and
    // close, which would otherwise hand an open trace to the next test.
    ~UIScene() {
        trace().close();
        log().setQuiet(false);
    }

    // The position is local to the parent, so under a parent scaled by 2 an offset of 10 moves the
    // object 20 on the canvas. A null parent means the canvas.
    GameObject& object(const std::string& name, glm::vec2 at, GameObject* parent = nullptr) {
        GameObject& o = engine.createObject(name, parent ? parent : canvas);
        o.transform.localPosition = glm::vec3(at, 0.0f);
        return o;
    }
    Image& image(const std::string& name, glm::vec2 at, glm::vec2 size, GameObject* parent = nullptr) {
        Image& img = object(name, at, parent).AddComponent<Image>();
        img.size = size;
        return img;
    }
    // An image with a button whose clicks are recorded in `clicks` by object name.
    Button& button(const std::string& name, glm::vec2 at, glm::vec2 size = {300, 200},
                   GameObject* parent = nullptr) {
        Image& img = image(name, at, size, parent);
        Button& b = img.gameObject().AddComponent<Button>();
        // The button is its own listener's owner, so the recording lasts as long as the button
        // does. The closure keeps a pointer to this scene, so a UIScene must not be moved or
        // copied once it has buttons.
        b.AddListener(b, [this, name] { clicks.push_back(name); });
        return b;
    }

    // Events are handled in list order within one frame, so a down followed by an up is a whole
    // click.
    void frame(std::vector<PointerEvent> events = {}) { engine.frame(1.0 / 30.0, events); }
    static PointerEvent down(glm::vec2 at) { return {PointerEvent::Kind::Down, at, 0}; }
    static PointerEvent up(glm::vec2 at) { return {PointerEvent::Kind::Up, at, 0}; }
    // Builds the draw list without stepping the engine. Sprite and icon pointers in the result
    // lead into storage kept by the engine, so the frame must not be used after this scene is
    // gone.
    RenderFrame render() {
        RenderFrame out;
        engine.buildRenderFrame(out);
        return out;
    }
    // Throws on a wrong path, so a typo in a test fails with the path in the message and not as a
    // null dereference.
    GameObject& at(const std::string& path) {
        GameObject* o = engine.find(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }

    // Declared before the engine because the engine is built from it, and members are destroyed in
    // reverse order. Types may still be added after construction, as the scene file test does
    // before it loads.
    ComponentRegistry registry;
    Engine engine{registry};
    GameObject* canvas = nullptr;
    std::vector<std::string> clicks;
};

// ---- Anchors --------------------------------------------------------------------

// On a screen that shows more than the reference canvas, an anchored object (and
// what is under it) moves out to its edge, less the safe-area inset, and is drawn
// and pressed there; on the reference shape nothing moves.
TEST(Anchors, AnAnchoredObjectKeepsToItsEdgeOfTheScreen) {
    struct Case {
        const char* name;
        // The canvas units the screen shows, centred on the origin. At 2340 high the top edge lies
        // 210 further out than at 1920, so the bar goes from 860 to 1070.
        glm::vec2 extent;
        // Insets from the screen's edges: the second value is taken off at the top and the fourth
        // at the bottom. With 90 and 40 the bar comes back from 1070 to 980 and the button from
        // -1010 to -970.
        glm::vec4 safe;
        glm::vec2 hud, pill;  // where a top-anchored bar and a bottom-left button are drawn
    };
    const Case cases[] = {
        {"the reference shape", {1080, 1920}, {0, 0, 0, 0}, {0, 860}, {-300, -800}},
        {"a 19.5:9 phone", {1080, 2340}, {0, 0, 0, 0}, {0, 1070}, {-300, -1010}},
        {"with a notch and a home bar", {1080, 2340}, {0, 90, 0, 40}, {0, 980}, {-300, -970}},
        {"a landscape window", {3413, 1920}, {0, 0, 0, 0}, {0, 860}, {-1466.5f, -800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIScene s;
        s.engine.canvasView.extent = c.extent;
        s.engine.canvasView.safe = c.safe;
        GameObject& bar = s.object("HUD", {0, 860});
        // The anchor sits on an object that draws nothing, and the image is its child, so the
        // check on the bar also proves that children follow. Horizontal is left at its default,
        // which keeps x at 0 even on the wide screen.
        bar.AddComponent<Anchor>().vertical = AnchorY::Top;
        s.image("Bar", {0, 0}, {1000, 150}, &bar);
        Button& pill = s.button("Pill", {-300, -800});
        Anchor& corner = pill.gameObject().AddComponent<Anchor>();
        // In the landscape case the left edge lies (3413 - 1080) / 2 = 1166.5 further out, which
        // takes the button from -300 to -1466.5.
        corner.horizontal = AnchorX::Left;
        corner.vertical = AnchorY::Bottom;
        s.frame();
        RenderFrame f = s.render();
        // Two items in hierarchy order: the bar's image first, then the button's.
        ASSERT_EQ(f.canvas.size(), 2u);
        EXPECT_NEAR(f.canvas[0].center.x, c.hud.x, 0.5f);
        EXPECT_NEAR(f.canvas[0].center.y, c.hud.y, 0.5f);
        EXPECT_NEAR(f.canvas[1].center.x, c.pill.x, 0.5f);
        EXPECT_NEAR(f.canvas[1].center.y, c.pill.y, 0.5f);
        // The press uses the reported position, so drawing, position query and hit test must
        // agree. In the landscape case that point lies far outside the reference canvas, which
        // ends at x -540.
        const glm::vec2 at = UISystem::canvasPosition(pill.gameObject());
        EXPECT_NEAR(at.x, c.pill.x, 0.5f);
        EXPECT_NEAR(at.y, c.pill.y, 0.5f);
        s.frame({UIScene::down(at), UIScene::up(at)});
        EXPECT_EQ(s.clicks, std::vector<std::string>{"Pill"}) << "pressed where it is drawn";
    }
}

// ---- Clicks through the pointer ----------------------------------------------

// Back and Front overlap for x in -50..150; Front is drawn later, so on top.
// Cover is an image laid over Hidden; Off is non-interactable over Below;
// Icon is an image inside the Panel button; Big sits in a panel scaled by 2.
void buildClickScene(UIScene& s) {
    // At the default 300 by 200, Back covers x -250 to 50 and Front x 50 to 350, so the press at x
    // 50 in the table lands on the edge they share, and Front takes it.
    s.button("Back", {-100, 0});
    s.button("Front", {200, 0});
    s.button("Hidden", {0, 400});
    s.image("Cover", {0, 400}, {300, 200});
    s.button("Below", {0, -400});
    // Made after Below in the same place, so it lies on top; the press must stop at it and not
    // fall through to the working button underneath.
    s.button("Off", {0, -400}).interactable = false;
    s.button("Gone", {400, -400}).gameObject().SetActive(false);
    Button& panel = s.button("Panel", {0, 800});
    // The table presses at Panel's centre and releases 30 across and 20 down, both within the
    // icon's half size of 50, so the icon is hit each time and the click has to pass up to its
    // parent.
    s.image("Icon", {0, 0}, {100, 100}, &panel.gameObject());
    GameObject& zoom = s.object("Zoom", {-350, -800});
    zoom.transform.localScale = glm::vec3(2.0f);
    // Drawn 200 wide because of its parent, so it reaches 100 from its centre. The table tries 90,
    // which an unscaled half size of 50 would miss, and 110, which is outside.
    s.button("Big", {0, 0}, {100, 100}, &zoom);
}

TEST(ButtonClick, PressAndReleaseGoToTheTopmostButtonUnderThePointer) {
    struct Case {
        // The defaults let a row stop after the expected clicks; such a row leaves the scene
        // unchanged and sends press and release in one frame.
        Case(const char* n, glm::vec2 d, glm::vec2 u, std::vector<std::string> c,
             std::function<void(UIScene&)> ch = nullptr, bool separate = false)
            : name(n), down(d), up(u), clicks(std::move(c)), change(std::move(ch)), separateFrames(separate) {}
        const char* name;
        glm::vec2 down, up;
        std::vector<std::string> clicks;
        std::function<void(UIScene&)> change;  // to the scene before the press
        bool separateFrames;
    };
    const std::vector<Case> cases = {
        {"press and release on a button clicks it", {-100, 0}, {-150, 50}, {"Back"}},
        {"press and release in separate frames", {-100, 0}, {-100, 0}, {"Back"}, nullptr, true},
        {"release on another button clicks neither", {-100, 0}, {200, 0}, {}},
        {"release on nothing clicks nothing", {-100, 0}, {-500, 0}, {}},
        {"press on nothing then release on a button", {-500, 0}, {-100, 0}, {}},
        {"the later of two overlapping buttons wins", {50, 0}, {50, 0}, {"Front"}},
        {"a raycast image over a button blocks it", {0, 400}, {0, 400}, {}},
        {"an image that is no raycast target lets it through", {0, 400}, {0, 400}, {"Hidden"},
         [](UIScene& s) { s.at("Canvas/Cover").GetComponent<Image>()->raycastTarget = false; }},
        {"a non-interactable button swallows the press", {0, -400}, {0, -400}, {}},
        {"an inactive button takes nothing", {400, -400}, {400, -400}, {}},
        {"under an inactive parent a button takes nothing", {-100, 0}, {-100, 0}, {},
         [](UIScene& s) {
             // Group sits at the origin unscaled, so Back stays at (-100, 0) under the pointer and
             // the inactive parent alone accounts for the missing click. Back's path now runs
             // through Group.
             GameObject& group = s.object("Group", {0, 0});
             s.at("Canvas/Back").transform.SetParent(&group.transform, true);
             group.SetActive(false);
         }},
        {"a press on an image inside a button clicks the button", {0, 800}, {30, 780}, {"Panel"}},
        {"a scaled parent scales the hit area", {-350 + 90, -800 + 90}, {-350 - 90, -800}, {"Big"}},
        {"outside the scaled hit area", {-350 + 110, -800}, {-350 + 110, -800}, {}},
        {"a button made non-interactable does not click", {-100, 0}, {-100, 0}, {},
         [](UIScene& s) { s.at("Canvas/Back").GetComponent<Button>()->interactable = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own scene, so a change or a held press cannot leak into the next row.
        UIScene s;
        buildClickScene(s);
        if (c.change) c.change(s);
        if (c.separateFrames) {
            s.frame({UIScene::down(c.down)});
            // Checked between the two frames, because a click fired on the press would look the
            // same once the release had been handled.
            EXPECT_TRUE(s.clicks.empty()) << "a press alone is no click";
            s.frame({UIScene::up(c.up)});
        } else {
            s.frame({UIScene::down(c.down), UIScene::up(c.up)});
        }
        EXPECT_EQ(s.clicks, c.clicks);
        // A press that hits nothing or a disabled button is ordinary input and must not be logged
        // as an error.
        EXPECT_EQ(log().errorCount(), 0u);
    }
}

TEST(ButtonClick, AReleaseAndANewPressInOneFrameAreTakenInThatOrder) {
    UIScene s;
    s.button("A", {-300, 0});
    s.button("B", {300, 0});
    s.frame({UIScene::down({-300, 0})});
    // A held from the last frame: its release comes first, then a press on B.
    s.frame({UIScene::up({-300, 0}), UIScene::down({300, 0})});
    EXPECT_EQ(s.clicks, std::vector<std::string>{"A"});
    // Completes the press that B took in the previous frame, so that press must survive A's
    // release in the same event list.
    s.frame({UIScene::up({300, 0})});
    EXPECT_EQ(s.clicks, (std::vector<std::string>{"A", "B"}));
}

TEST(ButtonClick, IsTracedWithTheObjectPath) {
    UIScene s;
    // The space in the name is deliberate: the trace has to give names as they stand, joined by
    // slashes.
    GameObject& top = s.object("Panel Top", {0, 0});
    s.button("Button 2", {0, 500}, {300, 200}, &top);
    const fs::path file = tempFile("trace.jsonl");
    ASSERT_TRUE(trace().open(file.string()));
    s.frame({UIScene::down({0, 500}), UIScene::up({0, 500})});
    // Closed before reading, so that the file is complete.
    trace().close();

    std::vector<nlohmann::json> clicks;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        nlohmann::json j = nlohmann::json::parse(line);
        // The trace holds one JSON object per line and may carry other kinds of events for the
        // same frames, so the kind is checked before counting.
        if (j.at("ev") == "click") clicks.push_back(j);
    }
    // Removed before the assertion below, which would leave the test on failure and strand the
    // file.
    fs::remove(file);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].at("object"), "Canvas/Panel Top/Button 2");
}

// ---- Bindings and listeners ----------------------------------------------------

TEST(ButtonBinding, ASceneFileBindsAClickToAComponentMethodByName) {
    UIScene s;  // only for its log settings; the scene below replaces its canvas
    // The scene file names components by type, so the types it uses are registered before it is
    // loaded.
    s.registry.add<Canvas>();
    s.registry.add<Image>();
    s.registry.add<Button>();
    s.registry.add<Controller>();
    s.registry.add<Bystander>();
    const fs::path file = tempFile("menu.scene.json");
    // The stream is a temporary, closed at the end of this statement, so the whole text is on disk
    // before the load. The first binding gives no component and must find NextLevel past
    // Bystander; the second names Controller.
    std::ofstream(file) << R"({
      "scene": "Menu",
      "objects": [
        {"name": "Manager", "components": [{"type": "Bystander"}, {"type": "Controller"}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "Next", "position": [0, -600, 0], "components": [
            {"type": "Image", "size": [400, 150], "fillMethod": "Horizontal"},
            {"type": "Button", "onClick": [
              {"target": "Manager", "method": "NextLevel"},
              {"target": "Manager", "component": "Controller", "method": "NextLevel"}
            ]}
          ]}
        ]}
      ]
    })";
    s.engine.loadSceneFile(file.string());
    fs::remove(file);

    // Looked up after the load, since the load is what creates it.
    Controller& controller = s.at("Manager").RequireComponent<Controller>();
    EXPECT_EQ(s.at("Canvas/Next").RequireComponent<Image>().fillMethod, ImageFill::Horizontal);
    // The button is 400 by 150 around (0, -600), so it covers x -200 to 200 and y -675 to -525;
    // this off-centre point is inside.
    s.frame({UIScene::down({150, -560}), UIScene::up({150, -560})});
    EXPECT_EQ(controller.nextLevels, 2) << "found by method name, then by type name";
    EXPECT_EQ(log().errorCount(), 0u);
}

TEST(ButtonBinding, EveryFaultIsLoggedUnderItsOwnerAndTheOtherCallsStillRun) {
    UIScene s;
    GameObject& manager = s.engine.createObject("Manager");
    manager.AddComponent<Bystander>();
    Controller& controller = manager.AddComponent<Controller>();
    Button& b = s.button("Next", {0, 0});
    s.clicks.clear();
    // The helper gave the button a recording listener; without it, just the calls added below run.
    b.RemoveAllListeners();

    b.onClick.Add({Ref<GameObject>(), "", "NextLevel"});           // target gone
    // The target exists but has no method of this name, so the fault has to name the method.
    b.onClick.Add({Ref<GameObject>(manager), "", "NoSuchMethod"});
    // The component is asked for by type and is absent. Its fault names both the type and the
    // object searched.
    b.onClick.Add({Ref<GameObject>(manager), "Missing", "NextLevel"});
    b.onClick.Add({Ref<GameObject>(manager), "", "Broken"});
    // A sound binding placed after four faulty ones: it runs only if each fault is caught per call
    // and not around the whole list.
    b.onClick.Add({Ref<GameObject>(manager), "", "NextLevel"});
    int after = 0;
    // The owner passed here decides whose name the fault carries: Controller, although the button
    // is what was clicked.
    b.AddListener(controller, [] { throw MissingReference("timerBar"); });
    b.AddListener(controller, [&] { ++after; });

    const fs::path file = tempFile("trace.jsonl");
    ASSERT_TRUE(trace().open(file.string()));
    s.frame({UIScene::down({0, 0}), UIScene::up({0, 0})});
    trace().close();

    EXPECT_EQ(controller.nextLevels, 1) << "the binding after the faulty ones ran";
    EXPECT_EQ(after, 1) << "the listener after the throwing one ran";
    // Three bindings that cannot be resolved, one method that throws and one listener that throws.
    EXPECT_EQ(log().errorCount(), 5u);

    std::vector<std::string> faults;  // component.step: what
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        nlohmann::json j = nlohmann::json::parse(line);
        if (j.at("ev") != "error") continue;
        faults.push_back(j.at("component").get<std::string>() + "." + j.at("step").get<std::string>() +
                         ": " + j.at("what").get<std::string>());
    }
    fs::remove(file);
    ASSERT_EQ(faults.size(), 5u);
    // A result of 0 from rfind with start 0 means the text begins with this prefix; the rest of
    // the message is left free.
    EXPECT_EQ(faults[0].rfind("Button.click: missing reference", 0), 0u) << faults[0];
    EXPECT_EQ(faults[1].rfind("Button.click: ", 0), 0u) << faults[1];
    EXPECT_NE(faults[1].find("NoSuchMethod"), std::string::npos) << faults[1];
    EXPECT_EQ(faults[2].rfind("Button.click: missing reference Missing on Manager", 0), 0u) << faults[2];
    // A call that cannot be resolved is logged under Button, while an exception from inside a
    // called method is logged under the component that owns the method. The order is bindings
    // first, then listeners.
    EXPECT_EQ(faults[3], "Controller.click: index 3 outside a list of 2");
    EXPECT_EQ(faults[4], "Controller.click: missing reference timerBar");
}

TEST(ButtonBinding, ListenersOfADestroyedOwnerAreDroppedAndCopiesStartWithoutListeners) {
    UIScene s;
    Button& b = s.button("Next", {0, 0});
    GameObject& popup = s.engine.createObject("Popup");
    Controller& owner = popup.AddComponent<Controller>();
    int popupClicks = 0;
    // The button now has two listeners with different owners: its own recorder and this one, tied
    // to a component on another object.
    b.AddListener(owner, [&] { ++popupClicks; });
    b.Click();
    EXPECT_EQ(popupClicks, 1);

    s.engine.destroy(popup);
    // A whole frame passes between the destroy and the next click, so the test makes no promise
    // about a click in the same frame.
    s.frame();
    b.Click();
    EXPECT_EQ(popupClicks, 1);
    EXPECT_EQ(s.clicks, (std::vector<std::string>{"Next", "Next"}));
    // What remains is the recorder owned by the button itself, which is why Next was recorded both
    // times.
    EXPECT_EQ(b.listenerCount(), 1u);

    GameObject& copy = s.engine.instantiate(b.gameObject(), s.canvas);
    // Even the recorder is not carried over, so code that instantiates a button has to add its own
    // listeners to the copy.
    EXPECT_EQ(copy.RequireComponent<Button>().listenerCount(), 0u);
}

// ---- Images ----------------------------------------------------------------------

TEST(ImageFill, FillAmountIsKeptWithinZeroAndOne) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float in, out;
    } cases[] = {{0.25f, 0.25f}, {-0.5f, 0.0f}, {1.5f, 1.0f}, {std::nanf(""), 0.0f},
                 {inf, 1.0f},    {-inf, 0.0f},  {0.0f, 0.0f}, {1.0f, 1.0f}};
    // Used without an engine or an object, so the setter must not need either.
    Image img;
    for (const auto& c : cases) {
        // NaN needs care of its own: both comparisons in std::clamp are false for it, so that call
        // would hand it back unchanged. The infinities go to the nearer end.
        img.SetFillAmount(c.in);
        EXPECT_EQ(img.fillAmount(), c.out) << "in " << c.in;
    }
}

// ---- Canvas placement and drawing ----------------------------------------------

TEST(CanvasPosition, NestedScaledParentsPlaceAndSizeAWidget) {
    UIScene s;
    GameObject& panel = s.object("Panel", {100, 200});
    panel.transform.localScale = glm::vec3(2.0f);
    GameObject& row = s.object("Row", {50, -25}, &panel);
    row.transform.localScale = glm::vec3(0.5f);
    Image& leaf = s.image("Leaf", {10, 10}, {100, 40}, &row);
    // The leaf's own scale stretches its size but not its position. Panel and Row cancel out (2 *
    // 0.5 = 1), so the width is 100 * 3 = 300 and the height stays 40.
    leaf.gameObject().transform.localScale = glm::vec3(3.0f, 1.0f, 1.0f);

    // 100 + 2 * (50 + 0.5 * 10), 200 + 2 * (-25 + 0.5 * 10)
    const glm::vec2 expected(210.0f, 160.0f);
    // Exact comparison works here because these values and factors are all represented exactly in
    // a float.
    EXPECT_EQ(UISystem::canvasPosition(leaf.gameObject()), expected);
    RenderFrame f = s.render();
    ASSERT_EQ(f.canvas.size(), 1u);
    EXPECT_EQ(f.canvas[0].center, expected);
    EXPECT_EQ(f.canvas[0].size, glm::vec2(300.0f, 40.0f));
}

TEST(CanvasDraw, ActiveImagesAndTextsInHierarchyOrder) {
    UIScene s;
    s.image("Back", {0, 0}, {1080, 1920}).color = glm::vec4(0.1f, 0.2f, 0.3f, 1.0f);
    GameObject& panel = s.object("Panel", {0, 300});
    panel.transform.localScale = glm::vec3(2.0f);
    Image& bar = s.image("Bar", {0, 0}, {200, 20}, &panel);
    bar.fillMethod = ImageFill::Radial;
    bar.SetFillAmount(0.4f);
    Text& label = s.object("Label", {0, -50}, &panel).AddComponent<Text>();
    label.SetText("100%");
    label.fontSize = 30.0f;
    label.align = TextAlignment::Right;
    // One of three objects that must add nothing to the picture: this one is inactive, the next is
    // a template, and the last has an empty text.
    s.object("Hidden", {0, 0}).AddComponent<Image>().gameObject().SetActive(false);
    GameObject& tpl = s.engine.createObject("Template", s.canvas);
    tpl.isTemplate = true;
    tpl.AddComponent<Image>();
    s.object("Quiet", {0, 0}).AddComponent<Text>();  // no text: nothing to draw
    Button& front = s.button("Front", {0, -700});
    front.interactable = false;
    front.gameObject().GetComponent<Image>()->color = glm::vec4(1.0f, 0.5f, 1.0f, 1.0f);
    // Created last, drawn before Front: draw order is the hierarchy's, not creation's.
    Image& late = s.image("Late", {0, 0}, {10, 10});
    // With false the local position and scale are kept, so the 10 by 10 image takes on the panel's
    // scale and is drawn 20 by 20.
    late.gameObject().transform.SetParent(&panel.transform, false);

    RenderFrame f = s.render();
    // In order: Back, Bar, Label, Late, Front.
    ASSERT_EQ(f.canvas.size(), 5u);
    EXPECT_EQ(f.canvas[0].color, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(f.canvas[1].size, glm::vec2(400.0f, 40.0f));
    EXPECT_EQ(f.canvas[1].fill, FillMethod::Radial);
    EXPECT_FLOAT_EQ(f.canvas[1].fillAmount, 0.4f);
    EXPECT_EQ(f.canvas[2].kind, CanvasItem::Kind::Text);
    EXPECT_EQ(f.canvas[2].text, "100%");
    // The panel's 300 plus 2 * -50 gives 200; the font size is scaled the same way, from 30 to 60.
    EXPECT_EQ(f.canvas[2].center, glm::vec2(0.0f, 200.0f));
    EXPECT_FLOAT_EQ(f.canvas[2].fontSize, 60.0f);
    EXPECT_EQ(f.canvas[2].align, TextAlign::Right);
    EXPECT_EQ(f.canvas[3].size, glm::vec2(20.0f, 20.0f)) << "Late, the panel's last child";
    EXPECT_EQ(f.canvas[4].center, glm::vec2(0.0f, -700.0f));
    const glm::vec4 tint = front.disabledTint;
    // The tint multiplies the image's own colour channel by channel and does not replace it, hence
    // a base colour that is not plain white.
    EXPECT_EQ(f.canvas[4].color, glm::vec4(1.0f, 0.5f, 1.0f, 1.0f) * tint);
}

TEST(CanvasDraw, SpritesComeFromTheLibrariesAndStayPutBetweenFrames) {
    UIScene s;
    SpriteLibrary& first = s.engine.createObject("Sprites").AddComponent<SpriteLibrary>();
    SpriteLibrary& second = s.engine.createObject("More Sprites").AddComponent<SpriteLibrary>();
    // Filled after the libraries joined the scene: the index catches up lazily.
    SpriteDef star;
    star.name = "star";
    star.shapes.Add({static_cast<int>(SpriteShape::Kind::Circle), {0, 0}, {1, 1}, 0, glm::vec4(1)});
    star.shapes.Add({static_cast<int>(SpriteShape::Kind::Triangle), {0, 0.2f}, {0.5f, 0.5f}, 45, glm::vec4(1)});
    first.sprites.Add(star);
    SpriteDef dot;
    dot.name = "dot";
    dot.shapes.Add({static_cast<int>(SpriteShape::Kind::RoundRect), {0, 0}, {1, 1}, 0, glm::vec4(1)});
    second.sprites.Add(dot);

    s.image("Star", {0, 0}, {100, 100}).sprite = "star";
    s.image("Dot", {0, 0}, {100, 100}).sprite = "dot";
    // Matches no sprite in either library. The image must still be drawn, with one warning.
    s.image("Typo", {0, 0}, {100, 100}).sprite = "strr";

    RenderFrame f = s.render();
    ASSERT_EQ(f.canvas.size(), 3u);
    ASSERT_NE(f.canvas[0].sprite, nullptr);
    ASSERT_EQ(f.canvas[0].sprite->size(), 2u);
    EXPECT_EQ((*f.canvas[0].sprite)[1].kind, SpriteShape::Kind::Triangle);
    EXPECT_FLOAT_EQ((*f.canvas[0].sprite)[1].rotationDegrees, 45.0f);
    ASSERT_NE(f.canvas[1].sprite, nullptr) << "found in the second library";
    EXPECT_EQ((*f.canvas[1].sprite)[0].kind, SpriteShape::Kind::RoundRect);
    EXPECT_EQ(f.canvas[2].sprite, nullptr) << "an unknown sprite is a plain rectangle";
    EXPECT_EQ(log().warningCount(), 1u);

    // Held across a change to the library to show that the converted shapes are rewritten in
    // place: the old pointer then sees three shapes. Code that keeps a frame therefore sees later
    // edits too.
    const std::vector<SpriteShape>* kept = f.canvas[0].sprite;
    first.sprites.at(0).shapes.Add({0, {0, -0.3f}, {0.2f, 0.2f}, 0, glm::vec4(1)});
    f = s.render();
    EXPECT_EQ(f.canvas[0].sprite, kept) << "the frame points at the library's own vector";
    EXPECT_EQ(kept->size(), 3u) << "converted again once the shape list changed";
    EXPECT_EQ(log().warningCount(), 1u) << "an unknown sprite is reported once";
    // A direct lookup by name returns the same vector that the canvas item points at, not a second
    // conversion.
    EXPECT_EQ(s.engine.system<RenderSystem>().spriteShapes("dot"), f.canvas[1].sprite);
}

TEST(CanvasDraw, AnIconSpriteFramesItsObjectsMeshes) {
    UIScene s;
    GameObject& piece = s.engine.createObject("Piece");
    piece.isTemplate = true;
    piece.transform.localPosition = glm::vec3(5, 5, 5);  // the icon's own pose never counts
    GameObject& body = s.engine.createObject("Body", &piece);
    body.transform.localPosition = glm::vec3(1, 0, 0);
    // The mesh is a unit cube, so a scale of 2 around x 1 gives the span 0 to 2, which is off
    // centre as well as wide; the icon view has to correct for both.
    body.AddComponent<MeshRenderer>().scale = glm::vec3(2, 1, 1);

    SpriteLibrary& lib = s.engine.createObject("Sprites").AddComponent<SpriteLibrary>();
    for (float zoom : {1.0f, 2.0f}) {
        SpriteDef icon;
        icon.name = zoom == 1.0f ? "piece" : "close-up";
        icon.icon = Ref<GameObject>(piece);
        // No rotation, so the cube's sides stay along the axes and the expected corners can be
        // worked out by hand.
        icon.iconEuler = glm::vec3(0.0f);
        icon.iconZoom = zoom;
        lib.sprites.Add(icon);
    }
    s.image("Icon", {0, 0}, {200, 200}).sprite = "piece";
    s.image("Zoomed", {0, 0}, {200, 200}).sprite = "close-up";

    RenderFrame f = s.render();
    ASSERT_EQ(f.canvas.size(), 2u);
    EXPECT_EQ(f.canvas[0].sprite, nullptr) << "no shapes: the icon alone";
    ASSERT_NE(f.canvas[0].iconMeshes, nullptr);
    ASSERT_EQ(f.canvas[0].iconMeshes->size(), 1u);
    // The box spans x 0..2, y -0.5..0.5: its widest side fills 0.9 of the square.
    const MeshDraw& m = f.canvas[0].iconMeshes->front();
    // The corner lands at (2, 0.5, 0.5) in the piece; less the box centre (1, 0, 0) that is (1,
    // 0.5, 0.5), and times 0.9 it gives x 0.9 and y 0.45.
    const glm::vec4 corner = f.canvas[0].iconView * m.model * glm::vec4(0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_NEAR(corner.x, 0.9f, 1e-5f);
    EXPECT_NEAR(corner.y, 0.45f, 1e-5f);
    // Depth must stay strictly inside -1 to 1, or the mesh would be clipped at the front or back.
    EXPECT_GT(corner.z, 0.9f);
    EXPECT_LT(corner.z, 1.0f);
    const glm::vec4 nearCorner = f.canvas[0].iconView * m.model * glm::vec4(-0.5f, -0.5f, -0.5f, 1.0f);
    EXPECT_NEAR(nearCorner.x, -0.9f, 1e-5f);
    EXPECT_LT(nearCorner.z, -0.9f);
    EXPECT_GT(nearCorner.z, -1.0f);
    const glm::vec4 zoomed = f.canvas[1].iconView * m.model * glm::vec4(0.5f, 0.5f, 0.5f, 1.0f);
    // Zoom 2 doubles 0.9 to 1.8, beyond the edge of the square at 1. The first icon's mesh matrix
    // serves here because both icons show the same piece.
    EXPECT_NEAR(zoomed.x, 1.8f, 1e-5f);

    const std::vector<MeshDraw>* kept = f.canvas[0].iconMeshes;
    f = s.render();
    // The mesh list is kept between renders when nothing has changed.
    EXPECT_EQ(f.canvas[0].iconMeshes, kept);
}

// ---- Text ------------------------------------------------------------------------

TEST(TextSet, ChangesOnLiveLabelsAreTraced) {
    UIScene s;
    GameObject& win = s.object("Win", {0, 0});
    Text& percentage = s.object("Percentage", {0, 0}, &win).AddComponent<Text>();
    // A label outside the canvas, traced under its own root path.
    TextMesh& gate = s.engine.createObject("Gate").AddComponent<TextMesh>();
    GameObject& tpl = s.engine.createObject("Template");
    tpl.isTemplate = true;
    Text& inTemplate = tpl.AddComponent<Text>();

    const fs::path file = tempFile("trace.jsonl");
    ASSERT_TRUE(trace().open(file.string()));
    percentage.SetText("100%");
    percentage.SetText("100%");  // unchanged: not traced again
    percentage.SetText("");
    gate.SetText("x2");
    // Templates are not live objects, so this set is stored but leaves no trace line.
    inTemplate.SetText("never traced");
    win.SetActive(false);
    percentage.SetText("50%");  // an inactive label's text is still a text set
    trace().close();

    std::vector<std::pair<std::string, std::string>> sets;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        nlohmann::json j = nlohmann::json::parse(line);
        if (j.at("ev") == "text") sets.emplace_back(j.at("object"), j.at("text"));
    }
    fs::remove(file);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Canvas/Win/Percentage", "100%"},
        {"Canvas/Win/Percentage", ""},
        {"Gate", "x2"},
        {"Canvas/Win/Percentage", "50%"},
    };
    // Comparing the whole list checks the order as well as the absence of the repeated text and
    // the template's text.
    EXPECT_EQ(sets, expected);
    EXPECT_EQ(percentage.text(), "50%");
    EXPECT_EQ(inTemplate.text(), "never traced");
}

}  // namespace
}  // namespace era
