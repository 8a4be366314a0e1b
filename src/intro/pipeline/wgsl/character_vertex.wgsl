// The intro's character, skinned by its seven bones (the buffer has room for three characters).
// Follows the scene prelude and the skinning.

@group(0) @binding(2) var<uniform> bones: array<Bone, 21>;

@vertex
fn vs_main(in: VertexInputSkinned, @builtin(instance_index) instance: u32) -> VertexOutputColour {
    return skinned_character(in, instance);
}
