// widgets.cpp - images, buttons and their bindings, canvas text labels.
#include "engine/core/guard.h"
#include "engine/core/trace.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_internal.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace era {

using ui_detail::enlist;
using ui_detail::systemOf;
using ui_detail::unlist;

namespace {

// A text set on a label in the running scene (not one being built or a template).
void traceText(const Component& label, const std::string& text) {
    const GameObject* o = label.owner();
    if (!trace().on() || !o || !o->world || o->isTemplate) return;
    trace().event("text").str("object", o->path()).str("text", text);
}

}  // namespace

// ---- Image ------------------------------------------------------------------

void Image::SetFillAmount(float amount) {
    fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

void Image::onEnterScene() {
    // A sprite swapped in play (a choice's icon) takes the name without allocating.
    sprite.reserve(kSpriteNameRoom);
    SetFillAmount(fillAmount_);  // a scene file may hold any number
    if (UISystem* ui = systemOf(*this)) enlist(ui->images, this);
}

void Image::onLeaveScene() {
    if (UISystem* ui = systemOf(*this)) unlist(ui->images, this);
}

TweenHandle tweenFill(Image& image, float to, float duration) {
    static constexpr TweenProperty kFill{
        [](const Component& c) { return static_cast<const Image&>(c).fillAmount(); },
        [](Component& c, float v) { static_cast<Image&>(c).SetFillAmount(v); }};
    return tweens().value(image, kFill, to, duration);
}

// ---- MethodCall -------------------------------------------------------------

Component& MethodCall::resolve() const {
    GameObject* object = target.get();
    if (!object) throw MissingReference(target.label() ? target.label() : "target of a method call");
    for (const auto& c : object->components()) {
        if (!component.empty()) {
            if (component == c->typeName()) return *c;
        } else if (c->methodTable().methods.count(method)) {
            return *c;
        }
    }
    if (!component.empty()) {
        throw MissingReference((component + " on " + object->path()).c_str());
    }
    throw std::invalid_argument("no component on " + object->path() + " has a method \"" + method +
                                "\"");
}

void MethodCall::invoke() const {
    Component& c = resolve();
    const auto& methods = c.methodTable().methods;
    auto it = methods.find(method);
    if (it == methods.end()) {
        throw std::invalid_argument(std::string(c.typeName()) + " on " + c.gameObject().path() +
                                    " has no method \"" + method + "\"");
    }
    it->second(c);
}

// ---- Button -----------------------------------------------------------------

void Button::AddListener(Component& owner, std::function<void()> listener) {
    listeners_.add({Ref<Component>(owner), std::move(listener)});
}

void Button::Click() {
    GameObject* object = owner();
    if (!object || !interactable || !enabled || !object->activeInHierarchy()) return;
    if (trace().on()) trace().event("click").str("object", object->path());
    Engine* e = object->world ? object->world : Engine::current();
    if (!cue.name.empty() && e) {
        if (CuePlayer* player = e->services.find<CuePlayer>()) player->playCue(cue.name);
    }

    // By index, and on copies: a bound method may change the list. Bindings added
    // meanwhile wait for the next click, as the list rule (list.h) has it.
    const int bindings = onClick.Count();
    for (int i = 0; i < bindings && i < onClick.Count(); ++i) {
        const MethodCall call = onClick.at(i);
        Component* target = nullptr;
        if (!guarded(this, "click", [&] { target = &call.resolve(); })) continue;
        runAs(target, "click", [&] { call.invoke(); }, e);
    }

    // Listeners added meanwhile wait for the next click; removed ones are skipped (list.h).
    listeners_.removeIf([](const Listener& l) { return !l.owner; });
    listeners_.walk([&](const Listener& l) {
        if (Component* owner = l.owner.get()) runAs(owner, "click", l.fn, e);
    });
}

void Button::onEnterScene() {
    // Game code adds its listeners in Start, when the button first shows, which
    // may be in the middle of a level: the room is made with the scene.
    listeners_.reserve(kListenerRoom);
    if (UISystem* ui = systemOf(*this)) enlist(ui->buttons, this);
}

void Button::onLeaveScene() {
    if (UISystem* ui = systemOf(*this)) unlist(ui->buttons, this);
}

// ---- Text ------------------------------------------------------------

void Text::SetText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    traceText(*this, text_);
}

void Text::onEnterScene() {
    if (UISystem* ui = systemOf(*this)) enlist(ui->texts, this);
}

void Text::onLeaveScene() {
    if (UISystem* ui = systemOf(*this)) unlist(ui->texts, this);
}

}  // namespace era
