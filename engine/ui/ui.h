// ui.h - interface widgets on a portrait canvas: images, buttons, text labels.
//
// The canvas has a 1080 x 1920 reference size; an interface object's local x and
// y are canvas units in its parent's space (origin at the parent's position, y
// up), so the numbers in game code (800, 400, 367) mean the same in any window.
// The canvas root is an object with a Canvas component at the origin.
//
// Buttons fire their click when the primary pointer is pressed and released on
// the same button; only the topmost button under the pointer takes the press.
#pragma once

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/list.h"
#include "engine/render/render_frame.h"

#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <vector>

namespace era {

class Canvas : public Component {
public:
    ERA_COMPONENT(Canvas)
    glm::vec2 referenceSize{1080.0f, 1920.0f};
    template <class V>
    void visit(V& v) {
        v("referenceSize", referenceSize);
    }
};

// A named picture for images and effects: vector shapes, or a 3D icon drawn from
// a template object's meshes (so a clothing icon shows the piece itself).
struct SpriteShapeDef {
    int kind = 0;  // SpriteShape::Kind
    glm::vec2 center{0.0f};
    glm::vec2 size{1.0f};
    float rotation = 0.0f;
    glm::vec4 color{1.0f};
    template <class V>
    void visit(V& v) {
        v("kind", kind);
        v("center", center);
        v("size", size);
        v("rotation", rotation);
        v("color", color);
    }
};

struct SpriteDef {
    std::string name;
    List<SpriteShapeDef> shapes;
    Ref<GameObject> icon;             // draw this object's meshes instead of shapes
    glm::vec3 iconEuler{10.0f, 200.0f, 0.0f};  // how the icon object is turned to the viewer
    float iconZoom = 1.0f;
    template <class V>
    void visit(V& v) {
        v("name", name);
        v("shapes", shapes);
        v("icon", icon);
        v("iconEuler", iconEuler);
        v("iconZoom", iconZoom);
    }
};

// The scene's sprites, found by name. One per scene is enough.
class SpriteLibrary : public Component {
public:
    ERA_COMPONENT(SpriteLibrary)
    List<SpriteDef> sprites;
    template <class V>
    void visit(V& v) {
        v("sprites", sprites);
    }
    void onEnterScene() override;
    void onLeaveScene() override;
    const SpriteDef* find(const std::string& name) const;
};

enum class ImageFill { None = 0, Horizontal = 1, Vertical = 2, Radial = 3 };

class Image : public Component {
public:
    ERA_COMPONENT(Image)
    std::string sprite;          // a SpriteLibrary name; empty: a plain rectangle
    glm::vec4 color{1.0f};
    glm::vec2 size{100.0f, 100.0f};  // canvas units
    ImageFill fillMethod = ImageFill::None;
    bool raycastTarget = true;   // blocks presses to buttons below it

    float fillAmount() const { return fillAmount_; }
    // Kept within 0..1, as the image toolkit does.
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
    // Throws if the target or the method is missing.
    void invoke() const;
};

class Button : public Component {
public:
    ERA_COMPONENT(Button)
    bool interactable = true;
    List<MethodCall> onClick;    // bound in the scene file
    glm::vec2 size{0.0f};        // hit area; zero: the Image on the same object
    glm::vec4 disabledTint{0.6f, 0.6f, 0.6f, 0.75f};

    // Listeners added by code run after the scene's bindings, each inside the
    // fault guard under `owner`'s name.
    void AddListener(Component& owner, std::function<void()> listener);
    // What a press and release on the button does (also used by tests).
    void Click();

    template <class V>
    void visit(V& v) {
        v("interactable", interactable);
        v("onClick", onClick);
        v("size", size);
        v("disabledTint", disabledTint);
    }
    void onEnterScene() override;
    void onLeaveScene() override;

private:
    struct Listener {
        Ref<Component> owner;
        std::function<void()> fn;
    };
    std::vector<Listener> listeners_;
};

enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

// A label on the canvas. Every text set is traced.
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

// A label in the 3D world (a gate's sign), facing the way its object faces.
class TextMesh : public Component {
public:
    ERA_COMPONENT(TextMesh)
    glm::vec4 color{1.0f};
    float height = 1.0f;  // world units per line

    const std::string& text() const { return text_; }
    void SetText(const std::string& text);

    template <class V>
    void visit(V& v) {
        v("text", text_);
        v("color", color);
        v("height", height);
    }
    void onEnterScene() override;
    void onLeaveScene() override;

private:
    std::string text_;
};

// Pointer handling for buttons, and the canvas part of the render frame.
class UISystem : public System {
public:
    void inputStep() override;
    void extract(RenderFrame& out) override;
    void sceneUnloading() override {}

    // Where a canvas object is, in canvas units (its world x and y under the canvas).
    static glm::vec2 canvasPosition(const GameObject& object);
    // The topmost active button under a canvas point, or nullptr.
    Button* buttonAt(glm::vec2 canvasPoint) const;

    std::vector<Image*> images;
    std::vector<Button*> buttons;
    std::vector<Text*> texts;
    std::vector<TextMesh*> worldTexts;
    std::vector<SpriteLibrary*> libraries;

private:
    Ref<Button> pressed_;
};

}  // namespace era
