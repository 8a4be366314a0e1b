// Regenerates every tube segment each frame: 1,024 strands start on a grid in the plane y = 0 and
// are integrated through a curl-noise field added to the slow flow around a sphere, 64 segments
// each.

@group(0) @binding(0) var<uniform> uniforms: Uniforms;
@group(0) @binding(1) var<storage, read_write> instances: array<Instance>;

const SEGMENTS_PER_STRAND: u32 = 64u;

// Three values in 0..1 from three integers (all arithmetic wraps).
fn hash(u: vec3<u32>) -> vec3<f32> {
    var v = u * 1664525u + 1013904223u;
    v.x += v.y * v.z;
    v.y += v.z * v.x;
    v.z += v.x * v.y;
    v = v ^ (v >> vec3<u32>(16u));
    v.x += v.y * v.z;
    v.y += v.z * v.x;
    v.z += v.x * v.y;
    return vec3<f32>(v) * (1.0 / f32(0xffffffffu));
}

// Gradient noise on the integer lattice with its analytic derivatives: (value, d/dx, d/dy, d/dz).
fn noised(x: vec3<f32>) -> vec4<f32> {
    let cell = bitcast<vec3<u32>>(vec3<i32>(floor(x)) + vec3<i32>(2147483647));
    let f = fract(x);
    let u = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    let du = 30.0 * f * f * (f * (f - 2.0) + 1.0);

    let ga = hash(cell + vec3<u32>(0u, 0u, 0u));
    let gb = hash(cell + vec3<u32>(1u, 0u, 0u));
    let gc = hash(cell + vec3<u32>(0u, 1u, 0u));
    let gd = hash(cell + vec3<u32>(1u, 1u, 0u));
    let ge = hash(cell + vec3<u32>(0u, 0u, 1u));
    let gf = hash(cell + vec3<u32>(1u, 0u, 1u));
    let gg = hash(cell + vec3<u32>(0u, 1u, 1u));
    let gh = hash(cell + vec3<u32>(1u, 1u, 1u));

    let va = dot(ga, f - vec3<f32>(0.0, 0.0, 0.0));
    let vb = dot(gb, f - vec3<f32>(1.0, 0.0, 0.0));
    let vc = dot(gc, f - vec3<f32>(0.0, 1.0, 0.0));
    let vd = dot(gd, f - vec3<f32>(1.0, 1.0, 0.0));
    let ve = dot(ge, f - vec3<f32>(0.0, 0.0, 1.0));
    let vf = dot(gf, f - vec3<f32>(1.0, 0.0, 1.0));
    let vg = dot(gg, f - vec3<f32>(0.0, 1.0, 1.0));
    let vh = dot(gh, f - vec3<f32>(1.0, 1.0, 1.0));

    let k0 = va - vb - vc + vd;
    let k1 = va - vc - ve + vg;
    let k2 = va - vb - ve + vf;
    let k3 = -va + vb + vc - vd + ve - vf - vg + vh;
    let k4 = vb - va;
    let k5 = vc - va;
    let k6 = ve - va;

    let g0 = ga - gb - gc + gd;
    let g1 = ga - gc - ge + gg;
    let g2 = ga - gb - ge + gf;
    let g3 = -ga + gb + gc - gd + ge - gf - gg + gh;
    let g4 = gb - ga;
    let g5 = gc - ga;
    let g6 = ge - ga;

    let value = va + k4 * u.x + k5 * u.y + k6 * u.z + k0 * u.x * u.y + k1 * u.y * u.z
        + k2 * u.z * u.x + k3 * u.x * u.y * u.z;
    let derivatives = ga + g4 * u.x + g5 * u.y + g6 * u.z + g0 * u.x * u.y + g1 * u.y * u.z
        + g2 * u.z * u.x + g3 * u.x * u.y * u.z
        + du * (vec3<f32>(k4, k5, k6) + vec3<f32>(k0, k1, k2) * u.yzx
                + vec3<f32>(k2, k0, k1) * u.zxy + k3 * u.yzx * u.zxy);
    return vec4<f32>(value, derivatives);
}

struct Curl {
    curl: vec3<f32>,
}

// The curl of a vector potential made of three noise fields, the second and third shifted.
fn curl_noise(p: vec3<f32>, offset_y: vec3<f32>, offset_z: vec3<f32>, scale: f32) -> Curl {
    let gx = noised(p * scale).yzw;
    let gy = noised(p * scale + offset_y).yzw;
    let gz = noised(p * scale + offset_z).yzw;
    return Curl(vec3<f32>(gz.y - gy.z, gx.z - gz.x, gy.x - gx.y));
}

// A slow upward flow of speed `speed` around a sphere of radius `radius` at the origin. On the
// vertical axis through the sphere the radial direction is undefined: the flow has no sideways
// part there.
fn stokes_flow(p: vec3<f32>, radius: f32, speed: f32) -> vec3<f32> {
    let z = p.y;
    let r2 = p.x * p.x + p.z * p.z;
    let r = sqrt(r2);
    let rho2 = dot(p, p);
    let q = 1.0 / rho2;
    let pre = 0.75 * radius * speed / sqrt(rho2);
    let u_r = pre * z * speed * ((radius * q) * (radius * q) - q);
    let u_z = speed + pre * (((2.0 / 3.0) * radius * radius + r2) * q
                             - (r * radius * q) * (r * radius * q) - 2.0);
    let e = select(vec2<f32>(0.0), vec2<f32>(p.x, p.z) / r, r > 0.0);
    return vec3<f32>(u_r * e.x, u_z, u_r * e.y);
}

struct Frame {
    normal: vec3<f32>,
    binormal: vec3<f32>,
    tangent: vec3<f32>,
}

// The field at p and a frame across it; the tangent is the field itself (not normalised).
fn combined_field(p: vec3<f32>, offset_y: vec3<f32>, offset_z: vec3<f32>) -> Frame {
    let tangent = curl_noise(p, offset_y, offset_z, uniforms.noise_scale).curl
        * uniforms.noise_strength
        + stokes_flow(p - uniforms.sphere_position, uniforms.sphere_radius, 3.0);
    let t = normalize(tangent);
    let normal = normalize(cross(t, vec3<f32>(0.0, 1.0, 0.0)));
    let binormal = cross(normal, t);
    return Frame(normal, binormal, tangent);
}

@compute @workgroup_size(16, 16, 1)
fn create_instances(@builtin(global_invocation_id) gid: vec3<u32>,
                    @builtin(num_workgroups) workgroups: vec3<u32>) {
    let grid = workgroups * vec3<u32>(16u, 16u, 1u);
    let strand = grid.y * grid.x * gid.z + grid.x * gid.y + gid.x;
    var point = vec3<f32>(f32(gid.x) * uniforms.grid_spacing, 0.0,
                          f32(gid.y) * uniforms.grid_spacing);
    let offset_y = vec3<f32>(100.0, uniforms.time, 100.0);
    let offset_z = vec3<f32>(-100.0, uniforms.time, -150.0);
    let first = combined_field(point, offset_y, offset_z);
    var normal = first.normal;
    var binormal = first.binormal;
    let r = hash(gid).x;
    let colour = vec3<f32>(0.1, 0.1, 0.1);
    for (var i = 0u; i < SEGMENTS_PER_STRAND; i++) {
        let start = point;
        let start_normal = normal;
        let start_binormal = binormal;
        let frame = combined_field(point, offset_y, offset_z);
        point += frame.tangent * uniforms.step_size * r;
        normal = frame.normal;
        binormal = frame.binormal;
        instances[strand * SEGMENTS_PER_STRAND + i] = Instance(
            start, start_normal, start_binormal, point, normal, binormal, colour,
            uniforms.tube_radius);
    }
}
