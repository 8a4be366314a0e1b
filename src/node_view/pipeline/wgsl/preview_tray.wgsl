// The tray under each node that the preview opens out of: the morph target blended in by `open`.
@vertex
fn vs_main(vertex: VertexInputMorph, instance: NodeInstance) -> VertexOutput {
    let p = vertex.position + instance.open * vertex.morph_position;
    let n = normalize(vertex.normal + instance.open * vertex.morph_normal);
    var out = model_vertex(instance.node_position, p, n, 0.0);
    out.colour = colour(vertex.colour, instance.colour_main, instance.colour_body,
                        instance.selected);
    out.metallic = vertex.colour.b;
    return out;
}
