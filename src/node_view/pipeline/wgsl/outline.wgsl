// The white rim of selected nodes: the body without the menu lift, pushed out along its normals,
// drawn before the bodies without writing depth.
@vertex
fn vs_main(vertex: VertexInput, instance: NodeInstance) -> @builtin(position) vec4<f32> {
    let world = place(instance.node_position, vertex.position, 0.0) +
                0.05 * instance.selected * turn(vertex.normal);
    return clip_position(world);
}

@fragment
fn fs_main() -> @location(0) vec4<f32> {
    return vec4<f32>(1.0, 1.0, 1.0, 1.0);
}
