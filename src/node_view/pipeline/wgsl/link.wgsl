// One segment of a link tube: the ring's z runs from the start to the end of the segment and its
// cross-section is turned to face along the interpolated tangent.
struct LinkInstance {
    @location(3) start_position: vec2<f32>,
    @location(4) end_position: vec2<f32>,
    @location(5) start_direction: vec2<f32>,
    @location(6) end_direction: vec2<f32>,
    @location(7) radius: f32,
}

@vertex
fn vs_main(@location(0) ring: vec3<f32>, instance: LinkInstance) -> VertexOutput {
    var out: VertexOutput;
    let point = mix(instance.start_position, instance.end_position, ring.z);
    let direction = mix(instance.start_direction, instance.end_direction, ring.z);
    let side = vec2<f32>(direction.y, -direction.x);
    let world = vec3<f32>(point + side * ring.x * instance.radius, ring.y * instance.radius);
    out.world_position = world;
    out.world_normal = vec3<f32>(ring.x * side, ring.y);
    out.clip_position = clip_position(world);
    out.colour = wire_colour;
    out.metallic = 1.0;
    return out;
}
