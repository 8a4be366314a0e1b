// The kind's symbol on each node body and menu entry. A vertex with alpha 0 is wire-coloured
// metal; alpha 1 keeps its own colour.
struct SymbolInstance {
    @location(3) node_position: vec2<f32>,
    @location(4) selected: f32,
    @location(5) menu: f32,
}

@vertex
fn vs_main(vertex: VertexInput, instance: SymbolInstance) -> VertexOutput {
    var out = model_vertex(instance.node_position, vertex.position, vertex.normal, instance.menu);
    out.colour = mix(wire_colour, vertex.colour.rgb, vertex.colour.a) +
                 vec3<f32>(0.1 * instance.selected);
    out.metallic = 1.0 - vertex.colour.a;
    return out;
}
