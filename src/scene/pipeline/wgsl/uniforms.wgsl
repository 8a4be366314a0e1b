// The uniform block of the scene and of the intro (60 bytes of data, 64 with the padding to the
// struct's 8-byte alignment).
struct Uniforms {
    time: f32,
    character_size: f32,
    camera_position: vec2<f32>,
    character_position: vec2<f32>,
    aspect_ratio: f32,
    numeral_size: f32,
    inspector_uvs_strong: vec2<f32>,
    inspector_uvs_soft: vec2<f32>,
    offset: vec2<f32>,
    quadtree: f32,
}
