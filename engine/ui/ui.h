// ui.h - interface widgets on a portrait canvas: images, buttons, text labels.
//
// The canvas has a 1080 x 1920 reference size; an interface object's local x and
// y are canvas units in its parent's space (origin at the parent's position, y
// up), so the numbers in game code (800, 400, 367) mean the same in any window.
// The canvas root is an object with a Canvas component at the origin.
//
// Buttons fire their click when the primary pointer is pressed and released on
// the same button; only the topmost button under the pointer takes the press.
// "Topmost" is draw order: a depth-first walk of the canvas hierarchy, children
// after their parent, siblings in order. The press goes to the topmost image
// that is a raycast target (or button hit area) under the pointer, and from
// there up the hierarchy to the nearest enabled Button: an icon inside a button
// passes the press on to it, an unrelated image laid over a button blocks it,
// and a non-interactable button takes the press without clicking.
//
// Widgets register with the UISystem when they join a running scene; without
// one (a test engine with no systems) they simply do nothing.
#pragma once

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/field_visit.h"
#include "engine/core/list.h"
#include "engine/core/render_frame.h"
#include "engine/core/sound_names.h"
#include "engine/render/sprite_library.h"
#include "engine/render/text_mesh.h"
#include "engine/tween/tween.h"

#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace era {

class Canvas : public Component {
public:
    ERA_COMPONENT(Canvas)
    glm::vec2 referenceSize{kCanvasWidth, kCanvasHeight};
    template <class V>
    void visit(V& v) {
        v("referenceSize", referenceSize);
    }
};

// Keeps a canvas object at an edge of the screen. Authored positions are for the
// 1080 x 1920 reference canvas; a screen that shows more canvas (Engine's
// canvasView) moves an anchored object, and everything under it, out by the extra
// on its side, and in by the safe-area inset of that edge. On the reference
// shape nothing moves. Meant for objects whose parents are neither turned nor
// scaled (the canvas's own children and their groups).
enum class AnchorX { Center = 0, Left = 1, Right = 2 };
enum class AnchorY { Center = 0, Top = 1, Bottom = 2 };

class Anchor : public Component {
public:
    ERA_COMPONENT(Anchor)
    AnchorX horizontal = AnchorX::Center;
    AnchorY vertical = AnchorY::Center;

    // The shift for a screen that shows `view`, in the parent's canvas units.
    glm::vec2 offset(const CanvasView& view) const;

    template <class V>
    void visit(V& v) {
        v("horizontal", horizontal);
        v("vertical", vertical);
    }
};

enum class ImageFill { None = 0, Horizontal = 1, Vertical = 2, Radial = 3 };

class Image : public Component {
public:
    ERA_COMPONENT(Image)
    std::string sprite;          // a SpriteLibrary name; empty: a plain rectangle
    static constexpr size_t kSpriteNameRoom = 64;
    glm::vec4 color{1.0f};
    glm::vec2 size{100.0f, 100.0f};  // canvas units
    ImageFill fillMethod = ImageFill::None;
    bool raycastTarget = true;   // blocks presses to buttons below it

    float fillAmount() const { return fillAmount_; }
    // Kept within 0..1 (NaN counts as 0), as the image toolkit does.
    void SetFillAmount(float amount);

    template <class V>
    void visit(V& v) {
        v("sprite", sprite);
        v("color", color);
        v("size", size);
        v("fillMethod", fillMethod);
        v("fillAmount", fillAmount_);
        v("raycastTarget", raycastTarget);
    }
    void onEnterScene() override;
    void onLeaveScene() override;

private:
    float fillAmount_ = 1.0f;
};

// Tweens the image's fill amount (which the image keeps within 0..1).
TweenHandle tweenFill(Image& image, float to, float duration);

// A method called by name on a component of an object: how scene files bind
// controls to game operations ("NextLevel" on the UI controller).
struct MethodCall {
    Ref<GameObject> target;
    std::string component;  // type name; empty: the first component that has the method
    std::string method;
    template <class V>
    void visit(V& v) {
        v("target", target);
        v("component", component);
        v("method", method);
    }
    // Throws MissingReference if the target (or the named component on it) is
    // gone, std::invalid_argument if no component there has the method.
    void invoke() const;
    // The component invoke() would call.
    Component& resolve() const;
};

class Button : public Component {
public:
    ERA_COMPONENT(Button)
    bool interactable = true;
    List<MethodCall> onClick;    // bound in the scene file
    glm::vec2 size{0.0f};        // hit area; zero: the Image on the same object
    glm::vec4 disabledTint{0.6f, 0.6f, 0.6f, 0.75f};
    CueName cue;                 // the effect a press plays; empty: none

    // Listeners added by code run after the scene's bindings, each inside the
    // fault guard under `owner`'s name. A listener whose owner is destroyed is
    // dropped, so a lambda capturing the owner never runs on a dead object.
    void AddListener(Component& owner, std::function<void()> listener);
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }
    // What a press and release on the button does (also used by tests and
    // autoplay): nothing when the button is not interactable, disabled or
    // inactive; otherwise trace the click, run the scene's bindings, then the
    // listeners, each on its own inside the fault guard.
    void Click();

    template <class V>
    void visit(V& v) {
        v("interactable", interactable);
        v("onClick", onClick);
        v("size", size);
        v("disabledTint", disabledTint);
        v("cue", cue);
    }
    void onEnterScene() override;
    void onLeaveScene() override;

private:
    static constexpr size_t kListenerRoom = 4;
    struct Listener {
        Ref<Component> owner;
        std::function<void()> fn;
    };
    // Listeners belong to the live button they were added to: a copy of the
    // button (instantiating it) starts with none, as a freshly loaded one does.
    struct Listeners : WalkedList<Listener> {
        Listeners() = default;
        Listeners(const Listeners&) : WalkedList<Listener>() {}
        Listeners& operator=(const Listeners&) { return *this; }
    };
    Listeners listeners_;
};

enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

// A label on the canvas. Every text set that changes the text is traced.
class Text : public Component {
public:
    ERA_COMPONENT(Text)
    glm::vec4 color{1.0f};
    float fontSize = 48.0f;
    TextAlignment align = TextAlignment::Center;
    glm::vec2 size{400.0f, 80.0f};

    const std::string& text() const { return text_; }
    void SetText(const std::string& text);

    template <class V>
    void visit(V& v) {
        v("text", text_);
        v("color", color);
        v("fontSize", fontSize);
        v("align", align);
        v("size", size);
    }
    void onEnterScene() override;
    void onLeaveScene() override;

private:
    std::string text_;
};

// Pointer handling for buttons, and the canvas part of the render frame.
//
//   inputStep  a press picks the button under the pointer (buttonAt); the
//              release clicks it if it is still the one under the pointer.
//              A press and release in the same frame is a click too.
//   extract    one CanvasItem per active Image and Text, in draw order, sizes
//              multiplied by the world scale; sprites come from the render
//              system's sprite libraries. World texts (TextMesh) are the 3D
//              part of the frame: RenderSystem draws them.
class UISystem : public System {
public:
    void inputStep(const Time& time) override;
    void extract(const Time& time, RenderFrame& out) override;
    void sceneUnloading() override { pressed_.reset(); }
    void reserve() override;

    // Where a canvas object is drawn, in canvas units: its world x and y under the
    // canvas, moved by the anchors on it and above it for the current canvas view.
    static glm::vec2 canvasPosition(const GameObject& object);
    // The button a press at a canvas point goes to, or nullptr (nothing there,
    // or an image that is not part of a button on top).
    Button* buttonAt(glm::vec2 canvasPoint) const;
    // True when this frame's press landed on the interface (a button, or an
    // image that takes presses): game code that reacts to a press anywhere
    // leaves such a press to the interface.
    bool pressedOnInterface() const { return pressOnInterface_; }

    WalkedList<Image*> images;
    WalkedList<Button*> buttons;
    WalkedList<Text*> texts;

private:
    // An object with a widget on it, in draw order, with its world matrix.
    struct Node {
        GameObject* object = nullptr;
        Image* image = nullptr;
        Button* button = nullptr;
        Text* text = nullptr;
        glm::mat4 world{1.0f};
        glm::vec2 scale{1.0f};
    };
    void collectNodes() const;
    void walk(GameObject& object, const glm::mat4& parentWorld, glm::vec2 parentScale) const;
    Button* hitTest(glm::vec2 canvasPoint, bool* covered = nullptr) const;
    void press(glm::vec2 at);
    bool release(glm::vec2 at);
    void emitImage(const Node& node, RenderFrame& out);

    Ref<Button> pressed_;
    bool pressOnInterface_ = false;
    mutable std::vector<Node> nodes_;
    size_t textRoom_ = 0;
    mutable std::vector<GameObject*> roots_;
    std::unordered_set<std::string> warnedSprites_;
    const WalkedList<SpriteLibrary*>* libraries_ = nullptr;  // the render system's, while extracting
};

template <>
struct EnumNames<ImageFill> {
    static constexpr const char* const values[] = {"None", "Horizontal", "Vertical", "Radial"};
    static constexpr const char* const* names = values;
    static constexpr int count = 4;
};
template <>
struct EnumNames<AnchorX> {
    static constexpr const char* const values[] = {"Center", "Left", "Right"};
    static constexpr const char* const* names = values;
    static constexpr int count = 3;
};
template <>
struct EnumNames<AnchorY> {
    static constexpr const char* const values[] = {"Center", "Top", "Bottom"};
    static constexpr const char* const* names = values;
    static constexpr int count = 3;
};
template <>
struct EnumNames<TextAlignment> {
    static constexpr const char* const values[] = {"Left", "Center", "Right"};
    static constexpr const char* const* names = values;
    static constexpr int count = 3;
};

}  // namespace era
