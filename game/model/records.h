// records.h - the game's shared authored records: outfits, pieces and custom entries.
//
// Plain data, shared by reference when handed on: the runner's current outfit
// is the very record the current level holds (Shared<Character>), and lists
// are List<T>. Only placing a level template gives the copy its own records.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/list.h"
#include "engine/core/field_visit.h"

#include <string>

namespace game {

using era::GameObject;
using era::List;
using era::Ref;
using era::Shared;

// The clothing slot. The numbers are also a panel's clotheType, a button's
// clotheID and the index into the runner's per-slot arrays.
enum class type { top = 0, midlle = 1, bottom = 2 };

// One clothing piece: the piece as a part of a character model, and its icon.
struct Clothing {
    Ref<GameObject> clotheObj;
    std::string clotheImage;  // sprite name
    template <class V>
    void visit(V& v) {
        v("clotheObj", clotheObj);
        v("clotheImage", clotheImage);
    }
};

// One outfit of one year; the year is the era key linking outfits, buttons and levels.
struct Character {
    Clothing _top;
    Clothing _middle;
    Clothing _bottom;
    int _year = 0;
    template <class V>
    void visit(V& v) {
        v("_top", _top);
        v("_middle", _middle);
        v("_bottom", _bottom);
        v("_year", _year);
    }
};

// One entry of a custom level.
struct Customized {
    type typeOF = type::top;
    int year = 0;
    template <class V>
    void visit(V& v) {
        v("typeOF", typeOF);
        v("year", year);
    }
};

// The piece of `c` for a slot number (0 top, 1 middle, 2 bottom), or nullptr
// for any other number.
inline Clothing* pieceFor(Character& c, int slot) {
    switch (slot) {
        case 0: return &c._top;
        case 1: return &c._middle;
        case 2: return &c._bottom;
        default: return nullptr;
    }
}

// Takes every piece of `outfits` off, in list order, and collects each slot's
// pieces: what a wardrobe does when its scene starts.
inline void takeOffAndCollect(List<Character>& outfits, List<Ref<GameObject>>& top,
                              List<Ref<GameObject>>& middle, List<Ref<GameObject>>& bottom) {
    for (Character& c : outfits) {
        c._top.clotheObj->SetActive(false);
        top.Add(c._top.clotheObj);
        c._middle.clotheObj->SetActive(false);
        middle.Add(c._middle.clotheObj);
        c._bottom.clotheObj->SetActive(false);
        bottom.Add(c._bottom.clotheObj);
    }
}

}  // namespace game

namespace era {
template <>
struct EnumNames<game::type> {
    static constexpr const char* const kNames[] = {"top", "midlle", "bottom"};
    static constexpr const char* const* names = kNames;
    static constexpr int count = 3;
    // A panel's clotheType or a custom entry's typeOF outside the slots has a
    // meaning: the panel stamps, draws and records nothing; the entry is skipped.
    static constexpr const char* otherNumbers =
        "it names no clothing slot (a panel of it stamps no slot, draws no years and records no answer; "
        "a custom entry of it is skipped)";
};
}  // namespace era
