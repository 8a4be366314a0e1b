#pragma once

#include <string_view>

#include "nodes/script/animated_graph.hpp"

namespace glint::testing {

// A small script with a vacant node slot, a vacant link slot, a finite node and link, one text
// and one goal, and its text as the writer writes it.
AnimatedGraph small_script();
inline constexpr std::string_view small_script_text = R"((
    source: (
        nodes: [
            (
                function: Output,
                visible: Infinite((
                    start: (0),
                )),
                movements: (
                    tree: {
                        (0): (0.0, 0.0),
                    },
                ),
                fields: [
                    (
                        tree: {
                            (0): 0.0,
                        },
                    ),
                ],
            ),
            (
                function: InputX,
                visible: Finite((
                    start: (4),
                    end: (8),
                )),
                movements: (
                    tree: {
                        (4): (-2.5, 1.0),
                        (6): (-2.0, 1.0),
                    },
                ),
                fields: [],
            ),
        ],
        node_holes: [
            2,
        ],
        edge_property: directed,
        edges: [
            Some((1, 0, (
                visible: Finite((
                    start: (4),
                    end: (8),
                )),
                field_index: 0,
            ))),
            None,
        ],
    ),
    output: 0,
    pan_history: (
        tree: {
            (0): (0.0, 0.0),
        },
    ),
    zoom_history: (
        tree: {
            (0): 10.0,
        },
    ),
    shader_visibility_history: (
        tree: {
            (0): false,
            (4): true,
        },
    ),
    texts: [
        (
            appear: (2),
            disappear: (10),
            content: "no, it\'s 0.5!",
            position: (100.0, 50.0),
            colour: White,
            background: false,
            title_font: true,
        ),
    ],
    goals: [
        (
            position: (3.2, 0.35),
            unlocks: Add,
        ),
    ],
))";

// A larger script made by a fixed pseudo-random sequence: many nodes of every kind, vacant node
// and link slots, finite and infinite intervals, odd floats and strings that need escapes.
AnimatedGraph generated_script(unsigned seed, int nodes);

}  // namespace glint::testing
