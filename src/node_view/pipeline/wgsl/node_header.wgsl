// What the node-space programs share: the varyings, the vertex records, the uniform block, the
// wire colour, the colour masks and the placement of a model in the graph plane.

struct VertexOutput {
    @builtin(position) clip_position: vec4<f32>,
    @location(0) @interpolate(perspective, centroid) world_normal: vec3<f32>,
    @location(1) colour: vec3<f32>,
    @location(2) world_position: vec3<f32>,
    @location(3) metallic: f32,
}

struct NodeInstance {
    @location(5) node_position: vec2<f32>,
    @location(6) selected: f32,
    @location(7) menu: f32,
    @location(8) open: f32,
    @location(9) colour_main: vec3<f32>,
    @location(10) colour_body: vec3<f32>,
}

struct VertexInput {
    @location(0) position: vec3<f32>,
    @location(1) normal: vec3<f32>,
    @location(2) colour: vec4<f32>,
}

struct VertexInputMorph {
    @location(0) position: vec3<f32>,
    @location(1) normal: vec3<f32>,
    @location(2) colour: vec3<f32>,
    @location(3) morph_position: vec3<f32>,
    @location(4) morph_normal: vec3<f32>,
}

struct Uniforms {
    scale: f32,
    aspect_ratio: f32,
    offset: vec2<f32>,
    mouse_position: vec2<f32>,
    inspector_uvs_fixed: vec2<f32>,
    inspector_uvs_hover: vec2<f32>,
    time: f32,
}

@group(0) @binding(0) var<uniform> uniforms: Uniforms;

const wire_colour: vec3<f32> = vec3<f32>(0.454, 0.141, 0.093) / 0.454;

// The vertex colour of the node models is a set of masks: red chooses between the body and the
// main colour, green darkens to black, blue turns the surface into wire colour.
fn colour(channels: vec3<f32>, main: vec3<f32>, body: vec3<f32>, selected: f32) -> vec3<f32> {
    let base = mix(body, main, channels.r) + vec3<f32>(0.1 * selected);
    let grey = mix(base, vec3<f32>(0.0), channels.g);
    return mix(grey, wire_colour, channels.b);
}

// Models are authored with y up; the graph plane is x, y with z towards the viewer.
fn place(node_position: vec2<f32>, p: vec3<f32>, lift: f32) -> vec3<f32> {
    return vec3<f32>(node_position.x + p.x, node_position.y - p.z, p.y + lift);
}

fn turn(n: vec3<f32>) -> vec3<f32> {
    return vec3<f32>(n.x, -n.z, n.y);
}

fn clip_position(world: vec3<f32>) -> vec4<f32> {
    return vec4<f32>(world.x * uniforms.scale + uniforms.offset.x,
                     world.y * uniforms.scale * uniforms.aspect_ratio + uniforms.offset.y,
                     world.z * uniforms.scale + 0.5, 1.0);
}

// A vertex of a model at a node: placed in the graph plane (lifted by `lift`), its normal turned
// with it, and projected; colour and metallic are left to the caller.
fn model_vertex(node_position: vec2<f32>, position: vec3<f32>, normal: vec3<f32>,
                lift: f32) -> VertexOutput {
    var out: VertexOutput;
    let world = place(node_position, position, lift);
    out.world_position = world;
    out.world_normal = turn(normal);
    out.clip_position = clip_position(world);
    return out;
}
