// text_mesh.h - a label in the 3D world, drawn by the RenderSystem as a WorldText.
#pragma once

#include "engine/core/component.h"

#include <glm/glm.hpp>

#include <string>

namespace era {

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

}  // namespace era
