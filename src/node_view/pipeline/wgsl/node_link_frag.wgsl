// Lighting of node bodies, symbols, trays and links: the fixed sun and a lamp 0.6 above the
// pointer.
@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    return pbr_fragment(in.colour, in.metallic, 0.4 + 0.2 * in.metallic, in.world_position,
                        in.world_normal, vec3<f32>(0.0, 0.0, 1.0), NODE_LIGHT_DIR,
                        vec3<f32>(uniforms.mouse_position, 0.6), NODE_AMBIENT, 1.5);
}
