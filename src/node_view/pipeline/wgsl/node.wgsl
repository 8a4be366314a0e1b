// Node bodies and menu entries: the body model at each node, lifted by `menu`.
@vertex
fn vs_main(vertex: VertexInput, instance: NodeInstance) -> VertexOutput {
    var out = model_vertex(instance.node_position, vertex.position, vertex.normal, instance.menu);
    out.colour = colour(vertex.colour.rgb, instance.colour_main, instance.colour_body,
                        instance.selected);
    out.metallic = vertex.colour.b;
    return out;
}
