// The image a program draws: the texture at group 0 binding 0, sampled with binding 1.
@group(0) @binding(0) var texture: texture_2d<f32>;
@group(0) @binding(1) var tex_sampler: sampler;
