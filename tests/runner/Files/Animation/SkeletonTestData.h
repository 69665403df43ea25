#pragma once
// A small skeleton for the skeleton tests: a root and an arm bone; a region slot on each, a
// bounding-box slot; three skins; a "step" event; a 30-frame "walk" (0.5 s at 60 frames per
// second, the arm turning 90 degrees, a step at 0.25 s) and a 1.5 s "run" with steps at 0.5 s
// and 1.0 s. The atlas has one 64 x 64 page.
#include <string>

namespace skeleton_test {

inline std::string Atlas(const std::string& page = "hero.png") {
    return "page " + page +
           "\n"
           "size 64 64\n"
           "region body\n"
           "bounds 0 0 32 32\n"
           "region head\n"
           "bounds 32 0 16 16\n"
           "region a\n"
           "bounds 32 16 8 8\n"
           "region b\n"
           "bounds 40 16 8 8\n";
}

// The bounding box is a square of half-side `half` about the root (authored y-up, counter-clockwise).
inline std::string Json(int half = 10) {
    std::string h = std::to_string(half), m = "-" + h;
    return R"({
  "skeleton": {"name": "hero"},
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 10, "length": 10}],
  "slots": [
    {"name": "body", "bone": "root", "attachment": "body"},
    {"name": "head", "bone": "arm", "attachment": "head", "colour": "ff0000ff", "dark": "102030"},
    {"name": "hitbox", "bone": "root", "attachment": "hitbox"}
  ],
  "skins": [
    {"name": "default", "attachments": [
      {"slot": "body", "name": "body", "width": 20, "height": 20},
      {"slot": "head", "name": "head", "width": 10, "height": 10},
      {"slot": "head", "name": "a", "width": 8, "height": 8},
      {"slot": "hitbox", "name": "hitbox", "type": "boundingbox", "vertexCount": 4,
       "vertices": [)" + m + "," + m + "," + h + "," + m + "," + h + "," + h + "," + m + "," + h + R"(]}
    ]},
    {"name": "other", "attachments": [{"slot": "head", "name": "a", "width": 8, "height": 8}]},
    {"name": "third", "attachments": [{"slot": "head", "name": "b", "width": 8, "height": 8}]}
  ],
  "events": [{"name": "step", "int": 3, "float": 0.5, "string": "left"}],
  "animations": [
    {"name": "walk",
     "bones": [{"bone": "arm", "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 90}]}],
     "events": [{"time": 0.25, "name": "step"}]},
    {"name": "run",
     "bones": [{"bone": "root", "translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1.5, "x": 15, "y": 0}]}],
     "events": [{"time": 0.5, "name": "step"}, {"time": 1.0, "name": "step", "string": "right"}]},
    {"name": "still"}
  ]
})";
}

} // namespace skeleton_test
