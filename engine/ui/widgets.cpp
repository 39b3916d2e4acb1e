// widgets.cpp - images, buttons and their bindings, text labels.
#include "engine/core/guard.h"
#include "engine/platform/trace.h"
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
    SetFillAmount(fillAmount_);  // a scene file may hold any number
    if (UISystem* ui = systemOf(*this)) enlist(ui->images, this);
}

void Image::onLeaveScene() {
    if (UISystem* ui = systemOf(*this)) unlist(ui->images, this);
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
    listeners_.push_back({Ref<Component>(owner), std::move(listener)});
}

void Button::Click() {
    GameObject* object = owner();
    if (!object || !interactable || !enabled || !object->activeInHierarchy()) return;
    if (trace().on()) trace().event("click").str("object", object->path());
    Engine* e = object->world ? object->world : Engine::current();
    if (!cue.name.empty() && e) e->audio().playCue(cue.name);

    // By index, and on copies: a bound method or listener may change the lists.
    for (int i = 0; i < onClick.Count(); ++i) {
        const MethodCall call = onClick.at(i);
        Component* target = nullptr;
        if (!guarded(this, "click", [&] { target = &call.resolve(); })) continue;
        runAs(target, "click", [&] { call.invoke(); }, e);
    }

    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [](const Listener& l) { return !l.owner; }),
                     listeners_.end());
    const size_t count = listeners_.size();  // listeners added meanwhile wait for the next click
    for (size_t i = 0; i < count && i < listeners_.size(); ++i) {
        Component* owner = listeners_[i].owner.get();
        if (!owner) continue;
        std::function<void()> fn = listeners_[i].fn;  // RemoveAllListeners may run inside it
        runAs(owner, "click", fn, e);
    }
}

void Button::onEnterScene() {
    if (UISystem* ui = systemOf(*this)) enlist(ui->buttons, this);
}

void Button::onLeaveScene() {
    if (UISystem* ui = systemOf(*this)) unlist(ui->buttons, this);
}

// ---- Text, TextMesh ---------------------------------------------------------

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

void TextMesh::SetText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    traceText(*this, text_);
}

void TextMesh::onEnterScene() {
    if (UISystem* ui = systemOf(*this)) enlist(ui->worldTexts, this);
}

void TextMesh::onLeaveScene() {
    if (UISystem* ui = systemOf(*this)) unlist(ui->worldTexts, this);
}

}  // namespace era
