// The walkers: up to sixteen characters of seven bones, walker i one second ahead of walker i - 1
// in its colours. Follows the scene prelude and the skinning.

@group(0) @binding(2) var<uniform> bones: array<Bone, 112>;

@vertex
fn vs_main(in: VertexInputSkinned, @builtin(instance_index) instance: u32) -> VertexOutputColour {
    return skinned_character(in, instance);
}
