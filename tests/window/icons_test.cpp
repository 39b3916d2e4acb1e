// The pieces' button icons, drawn in a real window as the panels draw them
// (skipped without a display).
//
// A player chooses a piece by its icon alone, often colour-blind or on a small
// phone, so every icon must be there, show something, stay inside its button
// while filling it, and differ in outline from every other piece its panel can
// offer beside it. Which pieces can meet is read from the shipped levels: a
// level's own year and the wrong years its panels draw from.
//
// With ERA_SHOTS_DIR set, the contact sheet of every era (its three panels and
// the figure in its right outfit) is written there as eras.png.
#include "app/played_game.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/gl/frame_math.h"
#include "engine/render/sprite_library.h"
#include "engine/window/sdl/sdl_window.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
// The window layer keeps its PNG writer to itself; the sheet, made of several
// frames, gets its own.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <deque>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

constexpr int kWidth = 540, kHeight = 960;
const char* const kSlots[] = {"top", "middle", "bottom"};

bool haveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

json readJson(const std::string& path) {
    std::ifstream in(path);
    return json::parse(in);
}

// Depth-first search for the first object named `name` under `objects`.
const json* findObject(const json& objects, const std::string& name) {
    for (const json& o : objects) {
        if (o.value("name", "") == name) return &o;
        if (o.contains("children"))
            if (const json* f = findObject(o["children"], name)) return f;
    }
    return nullptr;
}
const json* findComponent(const json& object, const std::string& type) {
    auto list = object.find("components");
    if (list == object.end()) return nullptr;
    for (const json& c : *list)
        if (c.value("type", "") == type) return &c;
    return nullptr;
}

struct Level {
    std::string name;
    int year = 0;
    bool custom = false;
    std::vector<int> wrong;
};

// What the shipped content says: the levels in play order, the icon of every
// year and slot, the icons' size on a button and the shade behind them.
struct Content {
    std::vector<Level> levels;
    std::map<int, std::map<std::string, std::string>> icons;  // year -> slot -> sprite
    std::map<int, std::string> eraNames;                      // year -> the level's name
    int buttons = 0;
    float iconSize = 0.0f;
    glm::vec4 shade{1.0f};
};

Content readContent() {
    Content c;
    const std::string root = std::string(ERA_SOURCE_DIR) + "/assets/";
    const json scene = readJson(root + "scenes/main.scene.json");
    const json& objects = scene.at("objects");
    const json* generator = findComponent(*findObject(objects, "LevelGenerator"), "LevelGenerator");
    std::map<std::string, json> templates;
    for (const json& include : scene.at("include")) {
        const json file = readJson(root + "scenes/" + include.get<std::string>());
        for (const json& t : file.at("templates")) templates[t.at("name")] = t;
    }
    for (const json& name : generator->at("levels")) {
        const json* info = findComponent(templates.at(name.get<std::string>()), "LevelInfo");
        Level l;
        l.name = info->value("levelName", "");
        l.year = info->at("levelClothe").at("_year");
        l.custom = info->value("isCustom", false);
        l.wrong = info->at("falseYears").get<std::vector<int>>();
        c.levels.push_back(l);
        if (!l.custom) c.eraNames.emplace(l.year, l.name);
    }
    const json* player = findComponent(*findObject(objects, "Runner"), "PlayerController");
    for (const json& e : player->at("characterInfoList")) {
        for (const char* slot : kSlots) {
            const json& piece = e.at(std::string("_") + slot);
            c.icons[e.at("_year")][slot] = piece.value("clotheImage", "");
        }
    }
    const json* panel = findObject(objects, "Panel Top");
    c.buttons = int(findComponent(*panel, "PanelsController")->at("listButtons").size());
    const json* button = findObject(panel->at("children"), "Button 1");
    c.iconSize = findComponent(*findObject(button->at("children"), "Icon"), "Image")->at("size")[0];
    const json shade = findComponent(*findObject(button->at("children"), "Shade"), "Image")->at("color");
    c.shade = glm::vec4(shade[0], shade[1], shade[2], 1.0f);
    return c;
}

// The years whose pieces can stand side by side in one panel of a level: the
// buttons take the first wrong years and the right one replaces any of them; a
// custom level draws its wrong years at random from its whole list.
std::vector<int> panelYears(const Level& level, int buttons) {
    std::vector<int> years{level.year};
    const size_t n = level.custom ? level.wrong.size() : std::min(level.wrong.size(), size_t(buttons));
    for (size_t i = 0; i < n; ++i)
        if (std::find(years.begin(), years.end(), level.wrong[i]) == years.end()) years.push_back(level.wrong[i]);
    return years;
}

// An icon as it came out: its rectangle's pixels, and which of them differ from the shade.
struct Picture {
    int size = 0;
    std::vector<float> luma;    // 0..1, row by row
    std::vector<uint8_t> mask;  // 1 where the piece is
    int area() const { return int(std::count(mask.begin(), mask.end(), 1)); }
    bool touchesEdge() const {
        for (int i = 0; i < size; ++i)
            if (mask[size_t(i)] || mask[size_t((size - 1) * size + i)] || mask[size_t(i * size)] ||
                mask[size_t(i * size + size - 1)])
                return true;
        return false;
    }
    // The larger side of the piece's bounding box, against the rectangle's side.
    float span() const {
        int x0 = size, x1 = -1, y0 = size, y1 = -1;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (mask[size_t(y * size + x)]) {
                    x0 = std::min(x0, x); x1 = std::max(x1, x);
                    y0 = std::min(y0, y); y1 = std::max(y1, y);
                }
        if (x1 < 0) return 0.0f;
        return float(std::max(x1 - x0 + 1, y1 - y0 + 1)) / float(size);
    }
};

// How unlike two icons are in outline: 1 - intersection over union of the masks.
float outlineDifference(const Picture& a, const Picture& b) {
    int both = 0, either = 0;
    for (size_t i = 0; i < a.mask.size(); ++i) {
        both += a.mask[i] && b.mask[i];
        either += a.mask[i] || b.mask[i];
    }
    return either ? 1.0f - float(both) / float(either) : 0.0f;
}
// ...and in grey level, over the pixels either covers: what is left when colour is not seen.
float lumaDifference(const Picture& a, const Picture& b) {
    double sum = 0.0;
    int n = 0;
    for (size_t i = 0; i < a.mask.size(); ++i) {
        if (!a.mask[i] && !b.mask[i]) continue;
        sum += std::fabs(a.luma[i] - b.luma[i]);
        ++n;
    }
    return n ? float(sum / n) : 0.0f;
}

float luma(const uint8_t* p) { return (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.0f; }

class Icons : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!haveDisplay()) return;
        era::SdlWindowOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.resizable = false;
        window_ = era::SdlWindow::create(options, reason_).release();
    }
    static void TearDownTestSuite() {
        delete window_;
        window_ = nullptr;
    }
    void SetUp() override {
        if (!haveDisplay())
            GTEST_SKIP() << "no display (DISPLAY is not set): run under xvfb-run to draw the icons";
        ASSERT_NE(window_, nullptr) << reason_;
        content_ = readContent();
        game_ = std::make_unique<app::PlayedGame>("none", "reload", 1);
        era::log().setQuiet(true);
        era::log().reset();
        game_->load(std::string(ERA_SOURCE_DIR) + "/assets/scenes/main.scene.json");
        ASSERT_EQ(era::log().errorCount(), 0u) << era::log().lastError();
        era::GameObject* sprites = game_->runtime.engine().find("Sprites");
        ASSERT_NE(sprites, nullptr);
        library_ = sprites->GetComponent<era::SpriteLibrary>();
        ASSERT_NE(library_, nullptr);
    }

    // An icon as a button draws it, centred at `at` on the canvas.
    bool iconItem(const std::string& sprite, glm::vec2 at, float size, era::CanvasItem& item) const {
        item = {};
        item.center = at;
        item.size = glm::vec2(size);
        item.iconMeshes = library_->iconMeshes(sprite, item.iconView);
        return item.iconMeshes != nullptr;
    }
    static era::CanvasItem rect(glm::vec2 at, glm::vec2 size, glm::vec4 colour) {
        era::CanvasItem item;
        item.center = at;
        item.size = size;
        item.color = colour;
        return item;
    }
    // Left-aligned text starting at `at`.
    static era::CanvasItem label(const std::string& text, glm::vec2 at, float size, glm::vec4 colour,
                                 float width = 1000.0f) {
        era::CanvasItem item;
        item.kind = era::CanvasItem::Kind::Text;
        item.center = at + glm::vec2(width / 2, 0.0f);
        item.size = glm::vec2(width, size * 1.3f);
        item.fontSize = size;
        item.color = colour;
        // The item only views its text: keep a copy that outlives the caller's temporary.
        static std::deque<std::string> kept;
        item.text = kept.emplace_back(text);
        item.align = era::TextAlign::Left;
        return item;
    }

    // Draws the canvas items over a plain shade and reads the frame back.
    std::vector<uint8_t> drawItems(const std::vector<era::CanvasItem>& items, glm::vec4 clear) {
        era::RenderFrame frame;
        frame.camera.clearColor = clear;
        frame.canvas = items;
        window_->present(frame);
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        std::string error;
        EXPECT_TRUE(window_->renderer().readLastFrame(rgba, w, h, error)) << error;
        width_ = w;
        height_ = h;
        return rgba;
    }
    Picture cut(const std::vector<uint8_t>& rgba, glm::vec2 at, float size) const {
        const era::Letterbox box = era::letterbox(width_, height_);
        const glm::vec2 corner = era::canvasToPixel(box, at + glm::vec2(-0.5f, 0.5f) * size);
        const int x0 = int(std::lround(corner.x)), y0 = int(std::lround(corner.y));
        Picture p;
        p.size = int(std::lround(size * box.pixelsPerUnitX()));
        const glm::vec3 shade = glm::vec3(content_.shade) * 255.0f;
        for (int y = 0; y < p.size; ++y) {
            for (int x = 0; x < p.size; ++x) {
                const uint8_t* px = &rgba[(size_t(y0 + y) * size_t(width_) + size_t(x0 + x)) * 4];
                const float d = std::max({std::fabs(px[0] - shade.r), std::fabs(px[1] - shade.g),
                                          std::fabs(px[2] - shade.b)});
                p.luma.push_back(luma(px));
                p.mask.push_back(d > 10.0f ? 1 : 0);
            }
        }
        return p;
    }

    // Every piece's icon, drawn at the buttons' size a screenful at a time.
    std::map<std::string, Picture> drawAllIcons() {
        std::vector<std::string> names;
        for (const auto& [year, slots] : content_.icons)
            for (const auto& [slot, sprite] : slots)
                if (!sprite.empty()) names.push_back(sprite);
        std::map<std::string, Picture> out;
        const float size = content_.iconSize, step = size + 20.0f;
        const int columns = int(era::kCanvasWidth / step), rows = int(era::kCanvasHeight / step);
        for (size_t first = 0; first < names.size(); first += size_t(columns * rows)) {
            std::vector<era::CanvasItem> items;
            std::vector<std::pair<std::string, glm::vec2>> placed;
            for (size_t i = first; i < names.size() && i < first + size_t(columns * rows); ++i) {
                const int k = int(i - first);
                const glm::vec2 at(-era::kCanvasWidth / 2 + step * (float(k % columns) + 0.5f),
                                   era::kCanvasHeight / 2 - step * (float(k / columns) + 0.5f));
                era::CanvasItem item;
                if (iconItem(names[i], at, size, item)) items.push_back(item);
                placed.emplace_back(names[i], at);
            }
            const std::vector<uint8_t> rgba = drawItems(items, content_.shade);
            for (const auto& [name, at] : placed) out[name] = cut(rgba, at, size);
        }
        return out;
    }

    static era::SdlWindow* window_;
    static std::string reason_;
    Content content_;
    std::unique_ptr<app::PlayedGame> game_;
    era::SpriteLibrary* library_ = nullptr;
    int width_ = 0, height_ = 0;
};
era::SdlWindow* Icons::window_ = nullptr;
std::string Icons::reason_;

}  // namespace

TEST_F(Icons, everyPieceHasAnIconThatFillsItsButtonWithoutBeingCut) {
    ASSERT_FALSE(content_.icons.empty());
    for (const auto& [year, slots] : content_.icons) {
        for (const char* slot : kSlots) {
            const std::string sprite = slots.count(slot) ? slots.at(slot) : "";
            EXPECT_FALSE(sprite.empty()) << year << " " << slot << ": the piece names no icon";
            era::CanvasItem item;
            EXPECT_TRUE(!sprite.empty() && iconItem(sprite, {0, 0}, content_.iconSize, item))
                << year << " " << slot << ": icon " << sprite << " draws no meshes";
        }
    }
    const std::map<std::string, Picture> pictures = drawAllIcons();
    for (const auto& [name, picture] : pictures) {
        const float covered = float(picture.area()) / float(picture.size * picture.size);
        EXPECT_GT(covered, 0.06f) << name << " is (nearly) empty: " << covered * 100 << "% of its button";
        EXPECT_FALSE(picture.touchesEdge()) << name << " touches its button's edge: cut off";
        EXPECT_GT(picture.span(), 0.7f) << name << " spans only " << picture.span() * 100
                                        << "% of its button: framed too small";
    }
}

TEST_F(Icons, thePiecesAPanelCanOfferDifferInOutline) {
    const std::map<std::string, Picture> pictures = drawAllIcons();
    std::set<std::string> compared;
    float closest = 1.0f;
    std::string closestPair;
    for (const Level& level : content_.levels) {
        const std::vector<int> years = panelYears(level, content_.buttons);
        for (const char* slot : kSlots) {
            for (size_t i = 0; i < years.size(); ++i) {
                for (size_t j = i + 1; j < years.size(); ++j) {
                    const std::string a = content_.icons[years[i]][slot], b = content_.icons[years[j]][slot];
                    if (!pictures.count(a) || !pictures.count(b)) continue;  // the test above fails
                    if (!compared.insert(a < b ? a + "|" + b : b + "|" + a).second) continue;
                    const float outline = outlineDifference(pictures.at(a), pictures.at(b));
                    if (outline < closest) {
                        closest = outline;
                        closestPair = a + " and " + b;
                    }
                    // Outlines alike are the fault even when the grey levels differ: a
                    // colour-blind player sees a lighter copy of the same thing.
                    EXPECT_GT(outline, 0.2f) << level.name << ": " << a << " and " << b
                                              << " have nearly the same outline (" << outline
                                              << "; grey levels differ by "
                                              << lumaDifference(pictures.at(a), pictures.at(b)) << ")";
                }
            }
        }
    }
    EXPECT_FALSE(compared.empty());
    // How much room the content leaves, for whoever changes a piece next.
    std::printf("closest outlines in one panel: %s, %.3f\n", closestPair.c_str(), closest);
}

// The outline measure itself, on drawn shapes: the same piece matches itself,
// a recoloured copy still matches, a different silhouette does not.
TEST(IconOutline, tellsShapesApartButNotColours) {
    auto disc = [](int size, float radius, float shade) {
        Picture p;
        p.size = size;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float dx = x - size / 2.0f, dy = y - size / 2.0f;
                const bool in = dx * dx + dy * dy < radius * radius;
                p.mask.push_back(in);
                p.luma.push_back(in ? shade : 1.0f);
            }
        return p;
    };
    auto bar = [](int size) {
        Picture p;
        p.size = size;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const bool in = y > size / 2 - 6 && y < size / 2 + 6 && x > 4 && x < size - 4;
                p.mask.push_back(in);
                p.luma.push_back(in ? 0.3f : 1.0f);
            }
        return p;
    };
    const Picture dark = disc(64, 24, 0.2f), light = disc(64, 24, 0.8f), small = disc(64, 12, 0.2f);
    EXPECT_FLOAT_EQ(outlineDifference(dark, dark), 0.0f);
    EXPECT_FLOAT_EQ(outlineDifference(dark, light), 0.0f) << "colour alone is no outline";
    EXPECT_GT(lumaDifference(dark, light), 0.5f);
    EXPECT_GT(outlineDifference(dark, small), 0.25f);
    EXPECT_GT(outlineDifference(dark, bar(64)), 0.25f);
    EXPECT_FALSE(dark.touchesEdge());
    EXPECT_TRUE(disc(64, 40, 0.2f).touchesEdge());
    EXPECT_NEAR(dark.span(), 48.0f / 64.0f, 0.04f);
}

// The contact sheet: a card per era with the figure in its right outfit and its
// three panels (the right piece, ringed, and the level's first two wrong ones).
TEST_F(Icons, everyEraDrawsACardOfItsPanelsAndItsFigure) {
    era::Engine& engine = game_->runtime.engine();
    era::GameObject* figure = engine.find("Runner/Female");
    ASSERT_NE(figure, nullptr);
    const glm::vec4 ink(0.17f, 0.11f, 0.23f, 1.0f), gold(1.0f, 0.79f, 0.24f, 1.0f);
    constexpr float kCard = 960.0f;  // two cards a screen
    std::vector<std::vector<uint8_t>> screens;
    std::vector<std::vector<era::MeshDraw>> worn(content_.levels.size());
    std::vector<era::CanvasItem> items;
    int onScreen = 0;
    for (size_t li = 0; li < content_.levels.size(); ++li) {
        const Level& level = content_.levels[li];
        const float top = era::kCanvasHeight / 2 - kCard * float(onScreen);
        items.push_back(rect({0, top - kCard / 2}, {era::kCanvasWidth, kCard - 12}, ink));
        std::string decade = std::to_string(level.year / 10 * 10) + "s";
        items.push_back(label(decade + "  " + level.name, {-era::kCanvasWidth / 2 + 20, top - 48}, 52, gold));

        // The figure: her body and the level's three pieces, turned to face us.
        std::vector<era::MeshDraw>& meshes = worn[li];
        era::GameObject* body = engine.find("Runner/Female/Body");
        ASSERT_NE(body, nullptr);
        era::RenderSystem::collectMeshes(*body, meshes);
        size_t bare = meshes.size();
        for (const char* slot : kSlots) {
            std::string name = slot;
            name[0] = char(std::toupper(name[0]));  // "Top 1950", as the wardrobe names its pieces
            era::GameObject* piece = engine.find("Runner/Female/Wardrobe/" + std::to_string(level.year) + "/" +
                                                 name + " " + std::to_string(level.year));
            ASSERT_NE(piece, nullptr) << level.name << " " << slot;
            era::RenderSystem::collectMeshes(*piece, meshes);
        }
        EXPECT_GT(meshes.size(), bare + 3) << level.name << ": the right outfit adds almost nothing";
        // Fit her, head to toe, in a portrait box seen from the front and a little above.
        const glm::mat4 turn = glm::mat4_cast(era::Transform::fromEuler({6.0f, 200.0f, 0.0f}));
        glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        for (const era::MeshDraw& m : meshes)
            for (int c = 0; c < 8; ++c) {
                glm::vec3 q(turn * m.model *
                            glm::vec4((c & 1) ? 0.4f : -0.4f, (c & 2) ? 0.4f : -0.4f, (c & 4) ? 0.4f : -0.4f, 1));
                lo = glm::min(lo, q);
                hi = glm::max(hi, q);
            }
        const glm::vec2 box(300.0f, kCard - 140.0f);
        const glm::vec3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
        const float s = std::min(1.0f / half.x, (1.0f / half.y) * (box.y / box.x)) * 0.95f;
        era::CanvasItem she;
        she.center = {-era::kCanvasWidth / 2 + 20 + box.x / 2, top - 90 - box.y / 2};
        she.size = box;
        she.iconMeshes = &meshes;
        she.iconView = glm::scale(glm::mat4(1.0f), glm::vec3(s, s * box.x / box.y, 1.0f / (half.z * 1.05f))) *
                       glm::translate(glm::mat4(1.0f), -centre) * turn;
        items.push_back(rect(she.center, box, glm::vec4(glm::vec3(content_.shade) * 0.92f, 1.0f)));
        items.push_back(she);

        // Its panels: the right piece first, ringed, then two wrong ones.
        const std::vector<int> years = panelYears(level, content_.buttons);
        const float icon = 222.0f, step = 240.0f;
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3 && col < int(years.size()); ++col) {
                const glm::vec2 at(-era::kCanvasWidth / 2 + 350 + step * (float(col) + 0.5f),
                                   top - 110 - step * (float(row) + 0.5f));
                if (col == 0) items.push_back(rect(at, glm::vec2(icon + 14), gold));
                items.push_back(rect(at, glm::vec2(icon), content_.shade));
                era::CanvasItem item;
                const std::string& sprite = content_.icons[years[size_t(col)]][kSlots[row]];
                EXPECT_TRUE(iconItem(sprite, at, icon, item)) << sprite;
                items.push_back(item);
                items.push_back(label(std::to_string(years[size_t(col)]) + "s",
                                      at + glm::vec2(-icon / 2 + 8, -icon / 2 + 20), 26, ink, icon));
            }
        }
        if (++onScreen == 2 || li + 1 == content_.levels.size()) {
            screens.push_back(drawItems(items, ink));
            EXPECT_EQ(era::log().errorCount(), 0u) << era::log().lastError();
            items.clear();
            onScreen = 0;
        }
    }
    // Three screens across, as many rows as it takes.
    const char* dir = std::getenv("ERA_SHOTS_DIR");
    if (!dir || !*dir) return;
    const int across = 3, down = int((screens.size() + across - 1) / across);
    std::vector<uint8_t> sheet(size_t(width_ * across) * size_t(height_ * down) * 3, 40);
    for (size_t k = 0; k < screens.size(); ++k) {
        const int ox = int(k % across) * width_, oy = int(k / across) * height_;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                for (int c = 0; c < 3; ++c)
                    sheet[(size_t(oy + y) * size_t(width_ * across) + size_t(ox + x)) * 3 + size_t(c)] =
                        screens[k][(size_t(y) * size_t(width_) + size_t(x)) * 4 + size_t(c)];
    }
    const std::string path = std::string(dir) + "/eras.png";
    EXPECT_TRUE(stbi_write_png(path.c_str(), width_ * across, height_ * down, 3, sheet.data(), width_ * across * 3))
        << path;
}
