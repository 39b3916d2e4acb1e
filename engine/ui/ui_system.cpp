// ui_system.cpp - pointer handling for buttons and the canvas part of the render frame.
#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>

namespace era {

namespace {

// A point inside a widget's rectangle (size in its own units, centred on it).
bool inside(const glm::mat4& world, glm::vec2 scale, glm::vec2 size, glm::vec2 point) {
    // The sizes are tested negated so that NaN fails along with zero and negative. A zero scale
    // leaves the matrix without an inverse, so it has to be turned away before the next step.
    if (!(size.x > 0.0f && size.y > 0.0f) || scale.x == 0.0f || scale.y == 0.0f) return false;
    // Taking the point into the widget's own space lets turned and scaled widgets share one plain
    // box test, edges included. A 200 wide widget at the origin with scale 2 sees canvas x 150 as
    // local 75, within its half width of 100.
    const glm::vec4 local = glm::inverse(world) * glm::vec4(point, 0.0f, 1.0f);
    return std::fabs(local.x) <= size.x * 0.5f && std::fabs(local.y) <= size.y * 0.5f;
}

// The on-screen turn of a canvas object, counter-clockwise; a mirrored axis is
// the scale's business, not the rotation's.
float rotationOf(const glm::mat4& world, glm::vec2 scale) {
    // The first column is where the local x axis lands. With scale.x of -1 and no turn it is (-1,
    // 0), which would read as 180 degrees; flipping it back gives 0.
    glm::vec2 x(world[0]);
    if (scale.x < 0.0f) x = -x;
    if (x.x == 0.0f && x.y == 0.0f) return 0.0f;
    return glm::degrees(std::atan2(x.y, x.x));
}

GameObject* parentOf(const GameObject* o) {
    Transform* p = o->transform.parent();
    return p ? &p->gameObject() : nullptr;
}

FillMethod fillOf(ImageFill f) {
    switch (f) {
        case ImageFill::Horizontal: return FillMethod::Horizontal;
        case ImageFill::Vertical: return FillMethod::Vertical;
        case ImageFill::Radial: return FillMethod::Radial;
        case ImageFill::None: break;
    }
    return FillMethod::None;
}

TextAlign alignOf(TextAlignment a) {
    switch (a) {
        case TextAlignment::Left: return TextAlign::Left;
        case TextAlignment::Right: return TextAlign::Right;
        case TextAlignment::Center: break;
    }
    return TextAlign::Center;
}

}  // namespace

// Half of the extra canvas lies on each side. With 120 extra units of width and a left inset of
// 20, a Left anchor moves by -60 + 20 = -40. An extent below the reference counts as no extra, but
// the insets still apply. The safe insets are read as x left, y top, z right, w bottom.
glm::vec2 Anchor::offset(const CanvasView& view) const {
    const glm::vec2 extra =
        glm::max(view.extent - glm::vec2(kCanvasWidth, kCanvasHeight), glm::vec2(0.0f)) * 0.5f;
    glm::vec2 d(0.0f);
    if (horizontal == AnchorX::Left) d.x = -extra.x + view.safe.x;
    if (horizontal == AnchorX::Right) d.x = extra.x - view.safe.z;
    if (vertical == AnchorY::Top) d.y = extra.y - view.safe.y;
    if (vertical == AnchorY::Bottom) d.y = -extra.y + view.safe.w;
    return d;
}

namespace {

const CanvasView& currentView() {
    static const CanvasView reference;
    const Engine* e = Engine::current();
    return e ? e->canvasView : reference;
}

// The object's local matrix with its anchor's shift put before it.
glm::mat4 anchoredLocal(const GameObject& object, const CanvasView& view) {
    glm::mat4 local = object.transform.localMatrix();
    if (const Anchor* a = object.GetComponent<Anchor>(); a && a->enabled) {
        const glm::vec2 d = a->offset(view);
        // Adding to the translation column shifts the object in its parent's space, so its own
        // turn and scale do not bend the shift.
        local[3] += glm::vec4(d, 0.0f, 0.0f);
    }
    return local;
}

}  // namespace

glm::vec2 UISystem::canvasPosition(const GameObject& object) {
    const CanvasView& view = currentView();
    glm::mat4 world(1.0f);
    // Each ancestor multiplies from the left, giving the same product that walk() builds from the
    // root down.
    for (const GameObject* o = &object; o; o = parentOf(o)) world = anchoredLocal(*o, view) * world;
    return glm::vec2(world[3]);
}

// ---- Draw order -------------------------------------------------------------

void UISystem::collectNodes() const {
    nodes_.clear();
    roots_.clear();
    auto addRoot = [this](const Component* c) {
        const GameObject* o = c->owner();
        if (!o) return;
        while (GameObject* p = parentOf(o)) o = p;
        GameObject* root = const_cast<GameObject*>(o);
        // Each root is kept once; a repeat would walk its whole tree again and draw it twice.
        if (std::find(roots_.begin(), roots_.end(), root) == roots_.end()) roots_.push_back(root);
    };
    for (const Image* c : images) addRoot(c);
    for (const Button* c : buttons) addRoot(c);
    for (const Text* c : texts) addRoot(c);
    if (roots_.empty()) return;

    // Canvases are drawn in the scene's order of roots.
    if (Engine* e = Engine::current()) {
        // The ordered roots are appended behind the found ones, then the front part is erased.
        // Found {B, A} with scene order A, X, B grows to {B, A, A, B} and ends as {A, B}. A root
        // the engine does not list drops out here. The search stays within the first `found`
        // entries, and its iterators are made anew because push_back may move the storage.
        const size_t found = roots_.size();
        for (GameObject* r : e->roots()) {
            if (std::find(roots_.begin(), roots_.begin() + static_cast<std::ptrdiff_t>(found), r) !=
                roots_.begin() + static_cast<std::ptrdiff_t>(found)) {
                roots_.push_back(r);
            }
        }
        roots_.erase(roots_.begin(), roots_.begin() + static_cast<std::ptrdiff_t>(found));
    }
    for (GameObject* r : roots_) walk(*r, glm::mat4(1.0f), glm::vec2(1.0f));
}

void UISystem::walk(GameObject& object, const glm::mat4& parentWorld, glm::vec2 parentScale) const {
    // Returning here drops the whole subtree, so nothing under an inactive object or a template is
    // drawn or pressed.
    if (!object.activeSelf() || object.isTemplate) return;
    const Transform& t = object.transform;
    const glm::mat4 world = parentWorld * anchoredLocal(object, currentView());
    // The scale is carried beside the matrix because the signs of mirrored axes cannot be read
    // back from a turned matrix.
    const glm::vec2 scale = parentScale * glm::vec2(t.localScale);
    Node node;
    for (const auto& c : object.components()) {
        Component* raw = c.get();
        if (!node.image) node.image = componentCast<Image>(raw);
        if (!node.button) node.button = componentCast<Button>(raw);
        if (!node.text) node.text = componentCast<Text>(raw);
    }
    if (node.image || node.button || node.text) {
        node.object = &object;
        node.world = world;
        node.scale = scale;
        // Stored before the children are walked, which puts a parent below its children in draw
        // order.
        nodes_.push_back(node);
    }
    for (Transform* child : t.children()) walk(child->gameObject(), world, scale);
}

// ---- Pointer ----------------------------------------------------------------

Button* UISystem::buttonAt(glm::vec2 canvasPoint) const {
    // Rebuilds the nodes first, since hitTest() only reads the list as it was last collected.
    collectNodes();
    return hitTest(canvasPoint);
}

Button* UISystem::hitTest(glm::vec2 point, bool* covered) const {
    if (covered) *covered = false;
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
        const Node& n = *it;
        bool hit = false;
        if (n.button && n.button->enabled) {
            glm::vec2 area = n.button->size;
            // With neither a size of its own nor an image the area stays empty, and inside()
            // reports no hit.
            if ((area.x <= 0.0f || area.y <= 0.0f) && n.image) area = n.image->size;
            hit = inside(n.world, n.scale, area, point);
        }
        if (!hit && n.image && n.image->enabled && n.image->raycastTarget) {
            hit = inside(n.world, n.scale, n.image->size, point);
        }
        if (!hit) continue;
        if (covered) *covered = true;
        // The topmost hit takes the press for the nearest button at or above it.
        for (GameObject* o = n.object; o; o = parentOf(o)) {
            for (const auto& c : o->components()) {
                auto* b = componentCast<Button>(c.get());
                if (b && b->enabled) return b;
            }
        }
        return nullptr;  // covered by something that is not a button
    }
    return nullptr;
}

void UISystem::press(glm::vec2 at) {
    bool covered = false;
    // Over something that is not a button this stores null, so the coming release clicks nothing,
    // while `covered` still marks the press as taken.
    pressed_ = hitTest(at, &covered);
    pressOnInterface_ = covered;
}

bool UISystem::release(glm::vec2 at) {
    Button* b = pressed_.get();
    // Cleared before the click runs, so one press gives at most one click whatever the handlers
    // do.
    pressed_.reset();
    if (!b || hitTest(at) != b) return false;
    b->Click();
    return true;
}

void UISystem::inputStep(const Time&) {
    Engine* e = Engine::current();
    if (!e) return;
    const Input& in = e->input;
    pressOnInterface_ = false;
    if (!in.pointerDown() && !in.pointerUp()) return;
    collectNodes();
    if (in.pointerDown() && in.pointerUp() && in.pointerHeld()) {
        // Still held after both: an earlier press ended, then a new one began.
        if (release(in.upPosition())) collectNodes();  // the click may have changed the canvas
        press(in.downPosition());
        return;
    }
    // Press goes before release, so a quick tap with both in one frame picks its button and then
    // clicks it.
    if (in.pointerDown()) press(in.downPosition());
    if (in.pointerUp()) release(in.upPosition());
}

// ---- Drawing ----------------------------------------------------------------

void UISystem::emitImage(const Node& n, RenderFrame& out) {
    const Image& img = *n.image;
    CanvasItem& item = out.canvas.emplace_back();
    item.kind = CanvasItem::Kind::Image;
    item.object = n.object;
    item.center = glm::vec2(n.world[3]);
    item.size = img.size * n.scale;
    item.rotationDegrees = rotationOf(n.world, n.scale);
    item.color = img.color;
    // Multiplied per channel: a white image under the default tint comes out as (0.6, 0.6, 0.6,
    // 0.75).
    if (n.button && !n.button->interactable) item.color *= n.button->disabledTint;
    item.fill = fillOf(img.fillMethod);
    item.fillAmount = img.fillAmount();
    if (img.sprite.empty()) return;
    if (!libraries_) return;
    for (SpriteLibrary* lib : *libraries_) {
        const std::vector<SpriteShape>* shapes = lib->shapes(img.sprite);
        // Null means this library lacks the name and the next one is asked; an empty list means
        // the sprite is known but has no shapes.
        if (!shapes) continue;
        // A sprite without shapes is the icon alone, or else a plain rectangle.
        item.sprite = shapes->empty() ? nullptr : shapes;
        item.iconMeshes = lib->iconMeshes(img.sprite, item.iconView);
        return;
    }
    // insert() reports true only for a new name, so a missing sprite is logged once and not every
    // frame.
    if (warnedSprites_.insert(img.sprite).second) {
        log().warning(n.object->path() + ": no sprite library has a sprite named \"" + img.sprite +
                      "\"; drawn as a plain rectangle");
    }
}

void UISystem::reserve() {
    // A node per object with a widget at most, and an image and a text per node.
    const size_t widgets = images.size() + buttons.size() + texts.size();
    nodes_.reserve(widgets);
    roots_.reserve(widgets);
    textRoom_ = 1024;
    // Leaves room for labels to grow: a single 10 character label gives 1024 + 20 + 16 = 1060.
    for (const Text* t : texts) textRoom_ += 2 * t->text().size() + 16;
}

void UISystem::extract(const Time&, RenderFrame& out) {
    // Runs before the nodes are collected, hence the capacity; doubled because one node can emit
    // both an image and a text.
    out.reserve(0, 0, 0, 2 * nodes_.capacity(), textRoom_);
    Engine* e = Engine::current();
    const RenderSystem* render = e ? e->findSystem<RenderSystem>() : nullptr;
    libraries_ = render ? &render->libraries : nullptr;
    collectNodes();
    for (const Node& n : nodes_) {
        // The image goes out before the text, so a label on the same object is drawn over it.
        if (n.image && n.image->enabled) emitImage(n, out);
        if (n.text && n.text->enabled && !n.text->text().empty()) {
            const Text& t = *n.text;
            CanvasItem& item = out.canvas.emplace_back();
            item.kind = CanvasItem::Kind::Text;
            item.object = n.object;
            item.center = glm::vec2(n.world[3]);
            item.size = glm::abs(t.size * n.scale);
            item.rotationDegrees = rotationOf(n.world, n.scale);
            item.color = t.color;
            item.text = out.keepText(t.text());
            item.fontSize = t.fontSize * std::fabs(n.scale.y);
            item.align = alignOf(t.align);
        }
    }
}

}  // namespace era
