// The toolkit's 2D batch: rounded rectangles (solid or gradient fill, inner border), circles and
// glyph quads from the text atlas, one instance each, with the coverage of each shape computed
// analytically in the fragment stage.

struct Globals {
  viewport: vec2<f32>,
  antialias: f32,
  srgb: f32,
};
@group(0) @binding(0) var<uniform> globals: Globals;
@group(0) @binding(1) var atlas: texture_2d<f32>;
@group(0) @binding(2) var atlas_sampler: sampler;

struct Instance {
  @location(0) rect: vec4<f32>,
  @location(1) clip: vec4<f32>,
  @location(2) color: vec4<f32>,
  @location(3) color_end: vec4<f32>,
  @location(4) gradient: vec4<f32>,
  @location(5) border: vec4<f32>,
  @location(6) params: vec4<f32>,
  @location(7) texels: vec4<f32>,
};

struct Varyings {
  @builtin(position) position: vec4<f32>,
  @location(0) rect: vec4<f32>,
  @location(1) clip: vec4<f32>,
  @location(2) color: vec4<f32>,
  @location(3) color_end: vec4<f32>,
  @location(4) gradient: vec4<f32>,
  @location(5) border: vec4<f32>,
  @location(6) params: vec4<f32>,
  @location(7) texels: vec4<f32>,
};

// Colours arrive in sRGB encoding; an sRGB target encodes again on writing, so they are decoded
// here and blending happens on linear values.
fn decode(c: vec4<f32>) -> vec4<f32> {
  if (globals.srgb < 0.5) {
    return c;
  }
  let low = c.rgb / 12.92;
  let high = pow((c.rgb + vec3<f32>(0.055)) / 1.055, vec3<f32>(2.4));
  return vec4<f32>(select(high, low, c.rgb <= vec3<f32>(0.04045)), c.a);
}

@vertex
fn vs_main(@builtin(vertex_index) index: u32, i: Instance) -> Varyings {
  let corner = vec2<f32>(f32(index & 1u), f32((index >> 1u) & 1u));
  // Shapes get one pixel of room around them for their antialiased edge.
  var grow = 1.0;
  if (i.params.z > 0.5) {
    grow = 0.0;
  }
  let p = i.rect.xy - vec2<f32>(grow) + corner * (i.rect.zw + vec2<f32>(2.0 * grow));
  var out: Varyings;
  out.position = vec4<f32>(p.x / globals.viewport.x * 2.0 - 1.0,
                           1.0 - p.y / globals.viewport.y * 2.0, 0.0, 1.0);
  out.rect = i.rect;
  out.clip = i.clip;
  out.color = decode(i.color);
  out.color_end = decode(i.color_end);
  out.gradient = i.gradient;
  out.border = decode(i.border);
  out.params = i.params;
  out.texels = i.texels;
  return out;
}

fn rounded_box(p: vec2<f32>, half: vec2<f32>, radius: f32) -> f32 {
  let q = abs(p) - half + vec2<f32>(radius);
  return length(max(q, vec2<f32>(0.0))) + min(max(q.x, q.y), 0.0) - radius;
}

fn coverage(distance: f32) -> f32 {
  if (globals.antialias > 0.5) {
    return clamp(0.5 - distance, 0.0, 1.0);
  }
  return select(0.0, 1.0, distance <= 0.0);
}

fn premultiply(c: vec4<f32>) -> vec4<f32> {
  return vec4<f32>(c.rgb * c.a, c.a);
}

@fragment
fn fs_main(v: Varyings) -> @location(0) vec4<f32> {
  let p = v.position.xy;
  let inside = p.x >= v.clip.x && p.x < v.clip.z && p.y >= v.clip.y && p.y < v.clip.w;
  let size = max(v.rect.zw, vec2<f32>(1e-6));
  let texel = v.texels.xy + (p - v.rect.xy) / size * v.texels.zw;
  let mask = textureSampleLevel(atlas, atlas_sampler, texel / vec2<f32>(textureDimensions(atlas)),
                                0.0).r;
  if (!inside) {
    return vec4<f32>(0.0);
  }
  if (v.params.z > 0.5) {
    return premultiply(v.color) * mask;
  }
  let half = v.rect.zw * 0.5;
  let centre = v.rect.xy + half;
  let radius = min(v.params.x, min(half.x, half.y));
  let outer = coverage(rounded_box(p - centre, half, radius));

  let axis = v.gradient.zw - v.gradient.xy;
  let length2 = dot(axis, axis);
  var t = 0.0;
  if (length2 > 0.0) {
    t = clamp(dot(p - v.gradient.xy, axis) / length2, 0.0, 1.0);
  }
  var colour = premultiply(mix(v.color, v.color_end, t));
  let border = v.params.y;
  if (border > 0.0) {
    let inner_half = max(half - vec2<f32>(border), vec2<f32>(0.0));
    let inner = coverage(rounded_box(p - centre, inner_half, max(radius - border, 0.0)));
    colour = mix(premultiply(v.border), colour, inner);
  }
  return colour * outer;
}
