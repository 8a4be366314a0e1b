// The goal rings: per instance a band along 126 points of a spinning hypotrochoid around the
// goal, fading in from transparent at its start. The ring's green channel steers its speed and
// shape. Drawn as a strip of 252 vertices, two per point (inner and outer edge).

@group(0) @binding(0) var<uniform> uniforms: Uniforms;

const RING_PI: f32 = 3.14159265358979;

struct GoalOutput {
    @builtin(position) clip_position: vec4<f32>,
    @location(0) xy: vec2<f32>,
    @location(1) colour: vec4<f32>,
}

@vertex
fn vs_main(@builtin(vertex_index) v: u32, @builtin(instance_index) i: u32,
           @location(2) instance_position: vec2<f32>, @location(3) radius: f32,
           @location(4) colour: vec3<f32>) -> GoalOutput {
    let g = colour.g;
    let j = f32(v / 2u);
    let thickness = f32(v % 2u) - 0.5;
    let aspect = vec2<f32>(uniforms.aspect_ratio, 1.0);
    let centre = 2.0 * (instance_position - uniforms.camera_position) * aspect - vec2<f32>(1.0);
    let t = j * (RING_PI / 17.0) + 3.0 * uniforms.time * (1.0 + g);
    let fade = j / 128.0;
    let k = 0.3 + 0.02 * f32(i) - 0.1 * g;
    let l = 1.0 + (0.5 - 0.3 * g) * cos(uniforms.time + f32(i)) - 0.5 * g;
    let q = (1.0 - k) / k;
    let s = vec2<f32>((1.0 - k) * cos(t) + l * k * cos(q * t),
                      (1.0 - k) * sin(t) - l * k * sin(q * t));
    let n = normalize(vec2<f32>((1.0 - k) * cos(t) - l * (1.0 - k) * cos(q * t),
                                (1.0 - k) * sin(t) + l * (1.0 - k) * sin(q * t)));
    var out: GoalOutput;
    out.clip_position = vec4<f32>(centre + radius * 2.0 * (s + 0.1 * thickness * n) * aspect,
                                  0.0, 1.0);
    out.xy = s;
    out.colour = vec4<f32>(colour + vec3<f32>(0.0, -0.1 * cos(t), 0.1 * cos(t)), fade);
    return out;
}

@fragment
fn fs_main(in: GoalOutput) -> @location(0) vec4<f32> {
    return in.colour;
}
