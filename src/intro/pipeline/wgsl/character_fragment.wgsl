// The intro's character is drawn in its plain vertex colours.

@fragment
fn fs_main(in: VertexOutputColour) -> @location(0) vec4<f32> {
    return vec4<f32>(in.colour, 1.0);
}
