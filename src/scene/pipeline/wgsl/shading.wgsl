// Physically based lighting shared by the node view, the scene and the intro: a Cook-Torrance
// BRDF (GGX distribution, Smith-Schlick geometry, Schlick Fresnel), one fixed sun and one point
// lamp.

const PI: f32 = 3.14159265358979;

fn fresnel_schlick(cos_theta: f32, f0: vec3<f32>) -> vec3<f32> {
    return f0 + (vec3<f32>(1.0) - f0) * pow(saturate(1.0 - cos_theta), 5.0);
}

fn distribution_ggx(n_dot_h: f32, roughness: f32) -> f32 {
    let a = roughness * roughness;
    let a2 = a * a;
    let d = n_dot_h * n_dot_h * (a2 - 1.0) + 1.0;
    return a2 / (PI * d * d);
}

fn geometry_schlick_ggx(n_dot_v: f32, roughness: f32) -> f32 {
    let r = roughness + 1.0;
    let k = r * r / 8.0;
    return n_dot_v / (n_dot_v * (1.0 - k) + k);
}

fn geometry_smith(n_dot_v: f32, n_dot_l: f32, roughness: f32) -> f32 {
    return geometry_schlick_ggx(n_dot_l, roughness) * geometry_schlick_ggx(n_dot_v, roughness);
}

fn pbr_brdf(albedo: vec3<f32>, radiance: vec3<f32>, metallic: f32, roughness: f32,
            light: vec3<f32>, normal: vec3<f32>, view: vec3<f32>) -> vec3<f32> {
    let half_vector = normalize(view + light);
    let h_dot_v = max(dot(half_vector, view), 0.0);
    let n_dot_h = max(dot(normal, half_vector), 0.0);
    let n_dot_v = max(dot(normal, view), 0.0);
    let n_dot_l = max(dot(normal, light), 0.0);
    let f0 = mix(vec3<f32>(0.04), albedo, metallic);
    let fresnel = fresnel_schlick(h_dot_v, f0);
    let specular = distribution_ggx(n_dot_h, roughness) * geometry_smith(n_dot_v, n_dot_l, roughness)
        * fresnel / (4.0 * n_dot_v * n_dot_l + 0.0001);
    let k_d = (vec3<f32>(1.0) - fresnel) * (1.0 - metallic);
    return (k_d * albedo / PI + specular) * radiance * n_dot_l;
}

const NODE_LIGHT_DIR: vec3<f32> = vec3<f32>(0.418, 0.456, 0.785);
const NODE_AMBIENT: vec3<f32> = vec3<f32>(0.03, 0.03, 0.06);

fn pbr_fragment(colour: vec3<f32>, metallic: f32, roughness: f32, world_position: vec3<f32>,
                world_normal: vec3<f32>, view: vec3<f32>, main_light: vec3<f32>,
                light_pos: vec3<f32>, ambient: vec3<f32>, exposure: f32) -> vec4<f32> {
    let to_lamp = light_pos - world_position;
    let sun = pbr_brdf(colour, vec3<f32>(2.0), metallic, roughness, normalize(main_light),
                       world_normal, view);
    let lamp = pbr_brdf(colour, vec3<f32>(1.0 / dot(to_lamp, to_lamp)), metallic, roughness,
                        normalize(to_lamp), world_normal, view);
    return vec4<f32>(exposure * (sun + lamp + ambient * colour), 1.0);
}
