/*
 * Declares opaque handle types, enums and flag sets of the C widths, descriptor structs and the C
 * entry points, then proves every layout at compile time. Descriptors nest by value or point to
 * arrays given as a count and a pointer, and extensions hang off nextInChain as structs that begin
 * with a WGPUChainedStruct whose sType names them. Asynchronous calls take a callback-info struct
 * of mode, function and two user pointers and return a WGPUFuture, which wgpuInstanceWaitAny or
 * wgpuInstanceProcessEvents later completes. The X11 names pushed near the top are popped only at
 * the very end, so everything in between sees them undefined.
 */
#pragma once

// The part of the WebGPU C API (as exported by the Dawn build the project links) that the project
// calls, declared from the ABI facts of that build: struct layouts, enum and flag values and the
// function signatures. Each struct's size, alignment and field offsets are checked at the bottom of
// this file. Enumerations are scoped enums of the same width as the C ones, flag sets are 64-bit
// scoped enums with bitwise operators. Default member initialisers give the "undefined" values that
// the C API expects when a field is left out (for example depthSlice and the mip and layer counts),
// so that descriptors can be written with designated initialisers naming only what matters.
// Enumerator names that would begin with a digit take the prefix "e" (WGPUTextureDimension::e2D).
//
// Everything but platform/gpu should use the RAII handles and helpers of this folder instead of the
// release functions declared here.

#include <cmath>
#include <cstddef>
#include <cstdint>

// Xlib defines these as macros; they are enumerator names here. Hidden while this file is read, so
// that it may follow an X11 header; a file that includes X11 headers cannot use those enumerators
// itself, so keep X11 code in files of its own.
#pragma push_macro("None")
#pragma push_macro("Success")
#pragma push_macro("Always")
#pragma push_macro("True")
#pragma push_macro("False")
#undef None
#undef Success
#undef Always
#undef True
#undef False

// The structs carry default member initialisers, which clang reports for C-linkage functions that
// return them by value; the layout is still the C layout (checked by the static_asserts).
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif

extern "C" {

using WGPUBool = uint32_t;

using WGPUAdapter = struct WGPUAdapterImpl*;
using WGPUBindGroup = struct WGPUBindGroupImpl*;
using WGPUBindGroupLayout = struct WGPUBindGroupLayoutImpl*;
using WGPUBuffer = struct WGPUBufferImpl*;
using WGPUCommandBuffer = struct WGPUCommandBufferImpl*;
using WGPUCommandEncoder = struct WGPUCommandEncoderImpl*;
using WGPUComputePassEncoder = struct WGPUComputePassEncoderImpl*;
using WGPUComputePipeline = struct WGPUComputePipelineImpl*;
using WGPUDevice = struct WGPUDeviceImpl*;
using WGPUInstance = struct WGPUInstanceImpl*;
using WGPUPipelineLayout = struct WGPUPipelineLayoutImpl*;
using WGPUQuerySet = struct WGPUQuerySetImpl*;
using WGPUQueue = struct WGPUQueueImpl*;
using WGPURenderPassEncoder = struct WGPURenderPassEncoderImpl*;
using WGPURenderPipeline = struct WGPURenderPipelineImpl*;
using WGPUSampler = struct WGPUSamplerImpl*;
using WGPUShaderModule = struct WGPUShaderModuleImpl*;
using WGPUSurface = struct WGPUSurfaceImpl*;
using WGPUTexture = struct WGPUTextureImpl*;
using WGPUTextureView = struct WGPUTextureViewImpl*;

// Declared only: passed as null by the project.
struct WGPUPassTimestampWrites;
// Each of these is defined further down; declaring them first lets the callback types and struct
// fields refer to one another before their definitions, such as WGPUStringView, which the callback
// signatures take by value.
struct WGPUAdapterInfo;
struct WGPUBindGroupDescriptor;
struct WGPUBindGroupEntry;
struct WGPUBindGroupLayoutDescriptor;
struct WGPUBindGroupLayoutEntry;
struct WGPUBlendComponent;
struct WGPUBlendState;
struct WGPUBufferBindingLayout;
struct WGPUBufferDescriptor;
struct WGPUBufferMapCallbackInfo;
struct WGPUChainedStruct;
struct WGPUColor;
struct WGPUColorTargetState;
struct WGPUCommandBufferDescriptor;
struct WGPUCommandEncoderDescriptor;
struct WGPUCompilationInfo;
struct WGPUCompilationInfoCallbackInfo;
struct WGPUCompilationMessage;
struct WGPUComputePassDescriptor;
struct WGPUComputePipelineDescriptor;
struct WGPUComputeState;
struct WGPUConstantEntry;
struct WGPUDepthStencilState;
struct WGPUDeviceDescriptor;
struct WGPUDeviceLostCallbackInfo;
struct WGPUExtent3D;
struct WGPUFragmentState;
struct WGPUFuture;
struct WGPUInstanceDescriptor;
struct WGPULimits;
struct WGPUMultisampleState;
struct WGPUOrigin3D;
struct WGPUPipelineLayoutDescriptor;
struct WGPUPopErrorScopeCallbackInfo;
struct WGPUPrimitiveState;
struct WGPUQueueDescriptor;
struct WGPUQueueWorkDoneCallbackInfo;
struct WGPURenderPassColorAttachment;
struct WGPURenderPassDepthStencilAttachment;
struct WGPURenderPassDescriptor;
struct WGPURenderPipelineDescriptor;
struct WGPURequestAdapterCallbackInfo;
struct WGPURequestAdapterOptions;
struct WGPURequestDeviceCallbackInfo;
struct WGPUSamplerBindingLayout;
struct WGPUSamplerDescriptor;
struct WGPUShaderModuleDescriptor;
struct WGPUShaderSourceWGSL;
struct WGPUStencilFaceState;
struct WGPUStorageTextureBindingLayout;
struct WGPUStringView;
struct WGPUSupportedFeatures;
struct WGPUSurfaceCapabilities;
struct WGPUSurfaceConfiguration;
struct WGPUSurfaceDescriptor;
struct WGPUSurfaceSourceWaylandSurface;
struct WGPUSurfaceSourceXCBWindow;
struct WGPUSurfaceSourceXlibWindow;
struct WGPUSurfaceTexture;
struct WGPUTexelCopyBufferInfo;
struct WGPUTexelCopyBufferLayout;
struct WGPUTexelCopyTextureInfo;
struct WGPUTextureBindingLayout;
struct WGPUTextureDescriptor;
struct WGPUTextureViewDescriptor;
struct WGPUUncapturedErrorCallbackInfo;
struct WGPUVertexAttribute;
struct WGPUVertexBufferLayout;
struct WGPUVertexState;
struct WGPUFutureWaitInfo;
struct WGPUInstanceLimits;
struct WGPUCompatibilityModeLimits;
struct WGPULoggingCallbackInfo;
struct WGPUDawnInstanceDescriptor;

// ---- Enumerations (32-bit) ----

enum class WGPUAdapterType : uint32_t {
  // Starts at 1, so a value-initialised WGPUAdapterInfo::adapterType names no type until
  // wgpuAdapterGetInfo fills it; CPU (3) marks an adapter that renders on the processor.
  DiscreteGPU = 1,
  IntegratedGPU = 2,
  CPU = 3,
  Unknown = 4,
};

enum class WGPUAddressMode : uint32_t {
  // Undefined (0) is what {} gives, but WGPUSamplerDescriptor spells out ClampToEdge as its
  // default for all three axes, so a sampler that names only its filters clamps.
  Undefined = 0,
  ClampToEdge = 1,
  Repeat = 2,
  MirrorRepeat = 3,
};

enum class WGPUBackendType : uint32_t {
  // Undefined (0) in WGPURequestAdapterOptions::backendType lets the instance choose any backend;
  // Null (1) is a backend that draws nothing.
  Undefined = 0,
  Null = 1,
  WebGPU = 2,
  D3D11 = 3,
  D3D12 = 4,
  Metal = 5,
  Vulkan = 6,
  OpenGL = 7,
  OpenGLES = 8,
};

enum class WGPUBlendFactor : uint32_t {
  // Undefined (0) leaves a factor to the API default; the Src1 factors (14 to 17) read a second
  // fragment output and need DualSourceBlending among the device's features.
  Undefined = 0,
  Zero = 1,
  One = 2,
  Src = 3,
  OneMinusSrc = 4,
  SrcAlpha = 5,
  OneMinusSrcAlpha = 6,
  Dst = 7,
  OneMinusDst = 8,
  DstAlpha = 9,
  OneMinusDstAlpha = 10,
  SrcAlphaSaturated = 11,
  Constant = 12,
  OneMinusConstant = 13,
  Src1 = 14,
  OneMinusSrc1 = 15,
  Src1Alpha = 16,
  OneMinusSrc1Alpha = 17,
};

enum class WGPUBlendOperation : uint32_t {
  // With Min and Max the component's source and destination factors must both be One, because
  // these operations ignore the factors.
  Undefined = 0,
  Add = 1,
  Subtract = 2,
  ReverseSubtract = 3,
  Min = 4,
  Max = 5,
};

enum class WGPUBufferBindingType : uint32_t {
  // BindingNotUsed is 0 here and in the sampler, texture and storage texture binding enums, so a
  // layout entry left at {} declares none of the four kinds until one type is set. Undefined (1)
  // asks for the API's default kind, which for a buffer is Uniform.
  BindingNotUsed = 0,
  Undefined = 1,
  Uniform = 2,
  Storage = 3,
  ReadOnlyStorage = 4,
};

enum class WGPUBufferMapState : uint32_t {
  Unmapped = 1,
  Pending = 2,
  Mapped = 3,
};

enum class WGPUCallbackMode : uint32_t {
  // No enumerator is 0, so the mode{} of every callback-info struct must be set. WaitAnyOnly
  // callbacks run only inside wgpuInstanceWaitAny on their future, AllowProcessEvents ones also
  // inside wgpuInstanceProcessEvents, and AllowSpontaneous ones on whatever thread finishes the
  // work, which then has to guard what it touches.
  WaitAnyOnly = 1,
  AllowProcessEvents = 2,
  AllowSpontaneous = 3,
};

enum class WGPUCompareFunction : uint32_t {
  // In WGPUSamplerDescriptor::compare, Undefined makes an ordinary sampler and any other value a
  // comparison sampler, which must be bound as WGPUSamplerBindingType::Comparison. Always (8) is
  // one of the names the Xlib macro hiding keeps usable.
  Undefined = 0,
  Never = 1,
  Less = 2,
  Equal = 3,
  LessEqual = 4,
  Greater = 5,
  NotEqual = 6,
  GreaterEqual = 7,
  Always = 8,
};

enum class WGPUCompilationInfoRequestStatus : uint32_t {
  // Success (1) only says the request finished; whether the module compiled is read from the
  // WGPUCompilationMessage types, where any Error message means the module is invalid.
  Success = 1,
  CallbackCancelled = 2,
};

enum class WGPUCompilationMessageType : uint32_t {
  Error = 1,
  Warning = 2,
  Info = 3,
};

enum class WGPUCompositeAlphaMode : uint32_t {
  // Auto (0) is what a default WGPUSurfaceConfiguration carries, letting the surface pick among
  // the modes that WGPUSurfaceCapabilities::alphaModes lists.
  Auto = 0,
  Opaque = 1,
  Premultiplied = 2,
  Unpremultiplied = 3,
  Inherit = 4,
};

enum class WGPUCreatePipelineAsyncStatus : uint32_t {
  Success = 1,
  CallbackCancelled = 2,
  ValidationError = 3,
  InternalError = 4,
};

enum class WGPUCullMode : uint32_t {
  // Undefined (0), the value a default WGPUPrimitiveState holds, culls nothing, as None (1) does;
  // Back with a CCW front face drops triangles that appear wound clockwise.
  Undefined = 0,
  None = 1,
  Front = 2,
  Back = 3,
};

enum class WGPUDeviceLostReason : uint32_t {
  // Destroyed (2) follows an explicit wgpuDeviceDestroy and CallbackCancelled (3) a cancelled
  // callback, as at instance shutdown; both are expected at exit, unlike Unknown (1).
  Unknown = 1,
  Destroyed = 2,
  CallbackCancelled = 3,
  FailedCreation = 4,
};

enum class WGPUErrorFilter : uint32_t {
  // Passed to wgpuDevicePushErrorScope: a scope catches only errors of its own filter, and the
  // rest go to the enclosing scopes or, past the outermost, to the uncaptured error callback.
  Validation = 1,
  OutOfMemory = 2,
  Internal = 3,
};

enum class WGPUErrorType : uint32_t {
  // NoError is 1, not 0, so a popped scope's result must be compared against NoError rather than
  // tested as zero or non-zero.
  NoError = 1,
  Validation = 2,
  OutOfMemory = 3,
  Internal = 4,
  Unknown = 5,
};

enum class WGPUFeatureLevel : uint32_t {
  // Compatibility (1) asks for an adapter that may lack some core features and lowers further
  // limits through WGPUCompatibilityModeLimits; Undefined (0) requests Core.
  Undefined = 0,
  Compatibility = 1,
  Core = 2,
};

// This build keeps Dawn's own numbering of the features, not the standard header's (which moved
// CoreFeaturesAndLimits to 1 and TimestampQuery after the compressed formats); the values below
// are those the library names in its own messages.
enum class WGPUFeatureName : uint32_t {
  // These numbers are written into WGPUDeviceDescriptor::requiredFeatures and compared against
  // WGPUSupportedFeatures::features, so one wrong value would request or detect a different
  // feature than its name says.
  DepthClipControl = 0x1,
  Depth32FloatStencil8 = 0x2,
  TimestampQuery = 0x3,
  TextureCompressionBC = 0x4,
  TextureCompressionBCSliced3D = 0x5,
  TextureCompressionETC2 = 0x6,
  TextureCompressionASTC = 0x7,
  TextureCompressionASTCSliced3D = 0x8,
  IndirectFirstInstance = 0x9,
  ShaderF16 = 0xA,
  RG11B10UfloatRenderable = 0xB,
  BGRA8UnormStorage = 0xC,
  Float32Filterable = 0xD,
  Float32Blendable = 0xE,
  ClipDistances = 0xF,
  DualSourceBlending = 0x10,
  Subgroups = 0x11,
  CoreFeaturesAndLimits = 0x12,
};

enum class WGPUFilterMode : uint32_t {
  // Applies to magnification and minification only; the choice between mip levels uses
  // WGPUMipmapFilterMode, which has the same numbers but is a separate type.
  Undefined = 0,
  Nearest = 1,
  Linear = 2,
};

enum class WGPUFrontFace : uint32_t {
  // Undefined (0) takes the API default, CCW.
  Undefined = 0,
  CCW = 1,
  CW = 2,
};

enum class WGPUIndexFormat : uint32_t {
  // stripIndexFormat is set only for strip topologies drawn with indices; with the list topologies
  // it must stay Undefined.
  Undefined = 0,
  Uint16 = 1,
  Uint32 = 2,
};

enum class WGPUInstanceFeatureName : uint32_t {
  // TimedWaitAny (1) must be among the instance's required features before wgpuInstanceWaitAny may
  // wait with a nonzero timeout.
  TimedWaitAny = 1,
  ShaderSourceSPIRV = 2,
  MultipleDevicesPerAdapter = 3,
};

// Dawn's own: the kind of a message of its logging callbacks.
enum class WGPULoggingType : uint32_t {
  // The numbers rise with severity, so a callback can keep only warnings and errors by testing
  // type >= Warning (3).
  Verbose = 1,
  Info = 2,
  Warning = 3,
  Error = 4,
};

enum class WGPULoadOp : uint32_t {
  // Clear fills the attachment with the clear value beside it when the pass starts, Load keeps the
  // previous contents; Undefined (0), which {} leaves in the attachment structs, must be replaced
  // for every aspect a pass writes.
  Undefined = 0,
  Load = 1,
  Clear = 2,
};

enum class WGPUMapAsyncStatus : uint32_t {
  // Only Success (1) makes the mapped range readable; Aborted (4) is reported when the buffer is
  // unmapped or destroyed before the mapping completes.
  Success = 1,
  CallbackCancelled = 2,
  Error = 3,
  Aborted = 4,
};

enum class WGPUMipmapFilterMode : uint32_t {
  Undefined = 0,
  Nearest = 1,
  Linear = 2,
};

enum class WGPUOptionalBool : uint32_t {
  // Unlike the other enums, False is 0 and Undefined 2, so {} would mean False; that is why
  // WGPUDepthStencilState has to spell out Undefined as the default of depthWriteEnabled.
  False = 0,
  True = 1,
  Undefined = 2,
};

enum class WGPUPopErrorScopeStatus : uint32_t {
  // Success (1) only means a scope was popped, the error itself being in the callback's
  // WGPUErrorType; Error (3) is reported when there was no scope to pop.
  Success = 1,
  CallbackCancelled = 2,
  Error = 3,
};

enum class WGPUPowerPreference : uint32_t {
  // Undefined (0) leaves the choice to the instance; HighPerformance leans toward a discrete
  // adapter where the system has one.
  Undefined = 0,
  LowPower = 1,
  HighPerformance = 2,
};

enum class WGPUPredefinedColorSpace : uint32_t {
  SRGB = 1,
  DisplayP3 = 2,
};

enum class WGPUPresentMode : uint32_t {
  // Fifo (1) waits for the display's vertical blank and is supported by every surface; any other
  // mode may be used only if WGPUSurfaceCapabilities::presentModes lists it.
  Undefined = 0,
  Fifo = 1,
  FifoRelaxed = 2,
  Immediate = 3,
  Mailbox = 4,
};

enum class WGPUPrimitiveTopology : uint32_t {
  // Undefined (0) takes TriangleList. With TriangleStrip, n vertices make n - 2 triangles, so the
  // four-vertex unit quad makes two.
  Undefined = 0,
  PointList = 1,
  LineList = 2,
  LineStrip = 3,
  TriangleList = 4,
  TriangleStrip = 5,
};

enum class WGPUQueryType : uint32_t {
  // Timestamp queries need the TimestampQuery feature on the device.
  Occlusion = 1,
  Timestamp = 2,
};

enum class WGPUQueueWorkDoneStatus : uint32_t {
  Success = 1,
  CallbackCancelled = 2,
  Error = 3,
};

enum class WGPURequestAdapterStatus : uint32_t {
  // Unavailable (3) means no adapter matched the options, an outcome to handle rather than a
  // fault, while Error (4) means the request itself failed; the adapter handed to the callback is
  // usable only with Success.
  Success = 1,
  CallbackCancelled = 2,
  Unavailable = 3,
  Error = 4,
};

enum class WGPURequestDeviceStatus : uint32_t {
  Success = 1,
  CallbackCancelled = 2,
  Error = 3,
};

enum class WGPUSamplerBindingType : uint32_t {
  // NonFiltering samplers may use only Nearest filters and pair with UnfilterableFloat textures;
  // Filtering ones may use Linear.
  BindingNotUsed = 0,
  Undefined = 1,
  Filtering = 2,
  NonFiltering = 3,
  Comparison = 4,
};

enum class WGPUStatus : uint32_t {
  // Returned by getters such as wgpuAdapterGetLimits; their output struct holds meaningful values
  // only after Success (1).
  Success = 1,
  Error = 2,
};

enum class WGPUStencilOperation : uint32_t {
  Undefined = 0,
  Keep = 1,
  Zero = 2,
  Replace = 3,
  Invert = 4,
  IncrementClamp = 5,
  DecrementClamp = 6,
  IncrementWrap = 7,
  DecrementWrap = 8,
};

enum class WGPUStorageTextureAccess : uint32_t {
  BindingNotUsed = 0,
  Undefined = 1,
  WriteOnly = 2,
  ReadOnly = 3,
  ReadWrite = 4,
};

enum class WGPUStoreOp : uint32_t {
  // Discard lets the implementation drop the attachment's contents when the pass ends, which suits
  // the warm-up target whose single pixel nothing reads; Store keeps them for later passes and
  // copies.
  Undefined = 0,
  Store = 1,
  Discard = 2,
};

enum class WGPUSType : uint32_t {
  // The library reads the struct behind a nextInChain pointer according to this value: a
  // WGPUShaderSourceWGSL chained with ShaderSourceWGSL (2) into a WGPUShaderModuleDescriptor
  // supplies the module's code.
  ShaderSourceSPIRV = 0x1,
  ShaderSourceWGSL = 0x2,
  RenderPassMaxDrawCount = 0x3,
  SurfaceSourceMetalLayer = 0x4,
  SurfaceSourceWindowsHWND = 0x5,
  SurfaceSourceXlibWindow = 0x6,
  SurfaceSourceWaylandSurface = 0x7,
  SurfaceSourceAndroidNativeWindow = 0x8,
  SurfaceSourceXCBWindow = 0x9,
  SurfaceColorManagement = 0xA,
  RequestAdapterWebXROptions = 0xB,
  // Dawn's own chained limits for the compatibility feature level (WGPUCompatibilityModeLimits).
  CompatibilityModeLimits = 0x20000,
  // Dawn's own instance options (WGPUDawnInstanceDescriptor), chained into the instance descriptor.
  DawnInstanceDescriptor = 0x50006,
};

enum class WGPUSurfaceGetCurrentTextureStatus : uint32_t {
  // Only SuccessOptimal and SuccessSuboptimal (1 and 2) come with a texture; Suboptimal suggests
  // reconfiguring soon, Outdated needs wgpuSurfaceConfigure before the next frame, and Lost needs
  // a new surface.
  SuccessOptimal = 1,
  SuccessSuboptimal = 2,
  Timeout = 3,
  Outdated = 4,
  Lost = 5,
  Error = 6,
};

enum class WGPUTextureAspect : uint32_t {
  // WGPUTexelCopyTextureInfo defaults to All and a view descriptor to Undefined (0), both covering
  // every aspect of the format; DepthOnly picks the depth of a combined depth-stencil format.
  Undefined = 0,
  All = 1,
  StencilOnly = 2,
  DepthOnly = 3,
};

enum class WGPUTextureDimension : uint32_t {
  // e2D is what WGPUTextureDescriptor defaults to, so only 1D and 3D textures need to set a
  // dimension.
  Undefined = 0,
  e1D = 1,
  e2D = 2,
  e3D = 3,
};

enum class WGPUTextureFormat : uint32_t {
  // Undefined (0) is the value WarmUpTarget::create tests to leave out depth, and the value a view
  // descriptor keeps to inherit its texture's format. The Srgb variants (0x13 and 0x18) convert
  // linear shader output to sRGB as they are written.
  Undefined = 0x0,
  R8Unorm = 0x1,
  R8Snorm = 0x2,
  R8Uint = 0x3,
  R8Sint = 0x4,
  R16Uint = 0x5,
  R16Sint = 0x6,
  R16Float = 0x7,
  RG8Unorm = 0x8,
  RG8Snorm = 0x9,
  RG8Uint = 0xA,
  RG8Sint = 0xB,
  R32Float = 0xC,
  R32Uint = 0xD,
  R32Sint = 0xE,
  RG16Uint = 0xF,
  RG16Sint = 0x10,
  RG16Float = 0x11,
  RGBA8Unorm = 0x12,
  RGBA8UnormSrgb = 0x13,
  RGBA8Snorm = 0x14,
  RGBA8Uint = 0x15,
  RGBA8Sint = 0x16,
  BGRA8Unorm = 0x17,
  BGRA8UnormSrgb = 0x18,
  RGB10A2Uint = 0x19,
  RGB10A2Unorm = 0x1A,
  RG11B10Ufloat = 0x1B,
  RGB9E5Ufloat = 0x1C,
  RG32Float = 0x1D,
  RG32Uint = 0x1E,
  RG32Sint = 0x1F,
  RGBA16Uint = 0x20,
  RGBA16Sint = 0x21,
  RGBA16Float = 0x22,
  RGBA32Float = 0x23,
  RGBA32Uint = 0x24,
  RGBA32Sint = 0x25,
  // From Stencil8 (0x26) on, the formats are depth or stencil ones, usable as depth-stencil
  // attachments but not as colour targets; Depth32FloatStencil8 needs the feature of the same
  // name.
  Stencil8 = 0x26,
  Depth16Unorm = 0x27,
  Depth24Plus = 0x28,
  Depth24PlusStencil8 = 0x29,
  Depth32Float = 0x2A,
  Depth32FloatStencil8 = 0x2B,
};

enum class WGPUTextureSampleType : uint32_t {
  // Float textures may be read with a filtering sampler; UnfilterableFloat ones, such as 32-bit
  // float formats on a device without Float32Filterable, need a NonFiltering sampler.
  BindingNotUsed = 0,
  Undefined = 1,
  Float = 2,
  UnfilterableFloat = 3,
  Depth = 4,
  Sint = 5,
  Uint = 6,
};

enum class WGPUTextureViewDimension : uint32_t {
  // Undefined (0) in a view descriptor derives the dimension from the texture: a 2D texture with
  // one layer gives e2D.
  Undefined = 0,
  e1D = 1,
  e2D = 2,
  e2DArray = 3,
  Cube = 4,
  CubeArray = 5,
  e3D = 6,
};

enum class WGPUToneMappingMode : uint32_t {
  Standard = 1,
  Extended = 2,
};

enum class WGPUVertexFormat : uint32_t {
  // Numbers start at 1, so a value-initialised WGPUVertexAttribute::format names no format.
  // Float32x3 (30) and Float32x2 (29) are the formats of the unit quad's position and texture
  // coordinate, 12 and 8 bytes, 20 in all.
  Uint8 = 1,
  Uint8x2 = 2,
  Uint8x4 = 3,
  Sint8 = 4,
  Sint8x2 = 5,
  Sint8x4 = 6,
  Unorm8 = 7,
  Unorm8x2 = 8,
  Unorm8x4 = 9,
  Snorm8 = 10,
  Snorm8x2 = 11,
  Snorm8x4 = 12,
  Uint16 = 13,
  Uint16x2 = 14,
  Uint16x4 = 15,
  Sint16 = 16,
  Sint16x2 = 17,
  Sint16x4 = 18,
  Unorm16 = 19,
  Unorm16x2 = 20,
  Unorm16x4 = 21,
  Snorm16 = 22,
  Snorm16x2 = 23,
  Snorm16x4 = 24,
  Float16 = 25,
  Float16x2 = 26,
  Float16x4 = 27,
  Float32 = 28,
  Float32x2 = 29,
  Float32x3 = 30,
  Float32x4 = 31,
  Uint32 = 32,
  Uint32x2 = 33,
  Uint32x3 = 34,
  Uint32x4 = 35,
  Sint32 = 36,
  Sint32x2 = 37,
  Sint32x3 = 38,
  Sint32x4 = 39,
  Unorm10_10_10_2 = 40,
  Unorm8x4BGRA = 41,
};

enum class WGPUVertexStepMode : uint32_t {
  // Vertex advances to the next element with each vertex and Instance with each instance;
  // Undefined (0) takes Vertex.
  Undefined = 0,
  Vertex = 1,
  Instance = 2,
};

enum class WGPUWaitStatus : uint32_t {
  // Success (1) means at least one future completed and its WGPUFutureWaitInfo::completed is set;
  // TimedOut (2) means none did before the timeout.
  Success = 1,
  TimedOut = 2,
  Error = 3,
};

enum class WGPUWGSLLanguageFeatureName : uint32_t {
  ReadonlyAndReadwriteStorageTextures = 1,
  Packed4x8IntegerDotProduct = 2,
  UnrestrictedPointerParameters = 3,
  PointerCompositeAccess = 4,
};

// ---- Flag sets (64-bit) ----

enum class WGPUBufferUsage : uint64_t {
  // These flags combine with the operators defined after the functions. MapRead may be paired only
  // with CopyDst and MapWrite only with CopySrc, so a readback buffer is MapRead | CopyDst, that
  // is 0x1 | 0x8 = 0x9.
  None = 0x0,
  MapRead = 0x1,
  MapWrite = 0x2,
  CopySrc = 0x4,
  CopyDst = 0x8,
  Index = 0x10,
  Vertex = 0x20,
  Uniform = 0x40,
  Storage = 0x80,
  Indirect = 0x100,
  QueryResolve = 0x200,
};

enum class WGPUColorWriteMask : uint64_t {
  // All (0xF) is 0x1 | 0x2 | 0x4 | 0x8, the four channels, and is the default of
  // WGPUColorTargetState::writeMask; None stops every write to that target while the pipeline
  // still runs.
  None = 0x0,
  Red = 0x1,
  Green = 0x2,
  Blue = 0x4,
  Alpha = 0x8,
  All = 0xF,
};

enum class WGPUMapMode : uint64_t {
  // Passed to wgpuBufferMapAsync: Read needs a buffer created with MapRead usage, Write one
  // created with MapWrite.
  None = 0x0,
  Read = 0x1,
  Write = 0x2,
};

enum class WGPUShaderStage : uint64_t {
  // Used as a bind-group layout entry's visibility; an entry seen by both draw stages is Vertex |
  // Fragment, 0x3.
  None = 0x0,
  Vertex = 0x1,
  Fragment = 0x2,
  Compute = 0x4,
};

enum class WGPUTextureUsage : uint64_t {
  // A render target that is later sampled is RenderAttachment | TextureBinding, 0x10 | 0x4 = 0x14.
  None = 0x0,
  CopySrc = 0x1,
  CopyDst = 0x2,
  TextureBinding = 0x4,
  StorageBinding = 0x8,
  RenderAttachment = 0x10,
};

// ---- Callbacks ----

using WGPUBufferMapCallback = void (*)(WGPUMapAsyncStatus status, WGPUStringView message,
                                       void* userdata1, void* userdata2);
using WGPUCompilationInfoCallback = void (*)(WGPUCompilationInfoRequestStatus status,
                                             const WGPUCompilationInfo* compilationInfo,
                                             void* userdata1, void* userdata2);
using WGPUDeviceLostCallback = void (*)(const WGPUDevice* device, WGPUDeviceLostReason reason,
                                        WGPUStringView message, void* userdata1, void* userdata2);
using WGPUPopErrorScopeCallback = void (*)(WGPUPopErrorScopeStatus status, WGPUErrorType type,
                                           WGPUStringView message, void* userdata1,
                                           void* userdata2);
using WGPUQueueWorkDoneCallback = void (*)(WGPUQueueWorkDoneStatus status, WGPUStringView message,
                                           void* userdata1, void* userdata2);
using WGPURequestAdapterCallback = void (*)(WGPURequestAdapterStatus status, WGPUAdapter adapter,
                                            WGPUStringView message, void* userdata1,
                                            void* userdata2);
using WGPURequestDeviceCallback = void (*)(WGPURequestDeviceStatus status, WGPUDevice device,
                                           WGPUStringView message, void* userdata1,
                                           void* userdata2);
using WGPULoggingCallback = void (*)(WGPULoggingType type, WGPUStringView message, void* userdata1,
                                     void* userdata2);
using WGPUUncapturedErrorCallback = void (*)(const WGPUDevice* device, WGPUErrorType type,
                                             WGPUStringView message, void* userdata1,
                                             void* userdata2);

// ---- Structures ----

struct WGPUStringView {
  // A view that owns no characters. In the WebGPU C API a length of SIZE_MAX means data is
  // null-terminated or, with data null, that no string is given; any other length counts bytes, so
  // a 5-byte label passes length 5 and needs no terminator. Views handed to callbacks point into
  // memory the library owns and last only for the call.
  const char* data = nullptr;
  size_t length = SIZE_MAX;
};

struct WGPUChainedStruct {
  // Heads every extension struct: next links the following extension, and sType tells which layout
  // lies behind a pointer to this header. The 4-byte sType after the 8-byte pointer leaves 4 bytes
  // of padding, making the 16 bytes asserted below.
  WGPUChainedStruct* next{};
  WGPUSType sType{};
};

struct WGPUAdapterInfo {
  // Filled by wgpuAdapterGetInfo with strings the library allocates, freed by
  // wgpuAdapterInfoFreeMembers, after which the views must not be read. A pointer at 0 and four
  // 16-byte views from 8 put backendType at 72, and six 4-byte fields from there end at 96.
  WGPUChainedStruct* nextInChain{};
  WGPUStringView vendor{};
  WGPUStringView architecture{};
  WGPUStringView device{};
  WGPUStringView description{};
  WGPUBackendType backendType{};
  WGPUAdapterType adapterType{};
  uint32_t vendorID{};
  uint32_t deviceID{};
  uint32_t subgroupMinSize{};
  uint32_t subgroupMaxSize{};
};

struct WGPUBindGroupDescriptor {
  // entries points to entryCount values, one per binding of layout, each matching the kind that
  // layout gives its binding number.
  WGPUChainedStruct* nextInChain{};
  WGPUStringView label{};
  WGPUBindGroupLayout layout{};
  size_t entryCount{};
  const WGPUBindGroupEntry* entries{};
};

struct WGPUBindGroupEntry {
  // Exactly one of buffer, sampler and textureView is set, matching the layout's kind for this
  // binding. size UINT64_MAX binds from offset to the buffer's end: a 256-byte buffer bound at
  // offset 64 gives 192 bytes.
  WGPUChainedStruct* nextInChain{};
  uint32_t binding{};
  WGPUBuffer buffer{};
  uint64_t offset{};
  uint64_t size = UINT64_MAX;
  WGPUSampler sampler{};
  WGPUTextureView textureView{};
};

struct WGPUBindGroupLayoutDescriptor {
  // entries points to entryCount entries, whose binding numbers must all differ.
  WGPUChainedStruct* nextInChain{};
  WGPUStringView label{};
  size_t entryCount{};
  const WGPUBindGroupLayoutEntry* entries{};
};

struct WGPUBufferBindingLayout {
  // With hasDynamicOffset set, the offset is taken at draw time from the dynamicOffsets passed to
  // SetBindGroup. A minBindingSize of 0 leaves the size check to draw time, while a nonzero value
  // makes creating a smaller bind group fail.
  WGPUChainedStruct* nextInChain{};
  WGPUBufferBindingType type{};
  WGPUBool hasDynamicOffset{};
  uint64_t minBindingSize{};
};

struct WGPUSamplerBindingLayout {
  WGPUChainedStruct* nextInChain{};
  WGPUSamplerBindingType type{};
};

struct WGPUTextureBindingLayout {
  // multisampled requires a texture of more than one sample and a sampleType other than Float.
  WGPUChainedStruct* nextInChain{};
  WGPUTextureSampleType sampleType{};
  WGPUTextureViewDimension viewDimension{};
  WGPUBool multisampled{};
};

struct WGPUStorageTextureBindingLayout {
  WGPUChainedStruct* nextInChain{};
  WGPUStorageTextureAccess access{};
  WGPUTextureFormat format{};
  WGPUTextureViewDimension viewDimension{};
};

struct WGPUBindGroupLayoutEntry {
  // Since each of buffer, sampler, texture and storageTexture has BindingNotUsed as 0, exactly one
  // of them is given a type and the others stay at {}. binding sits at 8 and the 8-byte visibility
  // is aligned to 16, bindingArraySize follows at 24, and the four layouts of 24, 16, 24 and 24
  // bytes from 32 end at 120.
  WGPUChainedStruct* nextInChain{};
  uint32_t binding{};
  WGPUShaderStage visibility{};
  // 0 declares a single resource rather than an array of them.
  uint32_t bindingArraySize = 0;
  WGPUBufferBindingLayout buffer{};
  WGPUSamplerBindingLayout sampler{};
  WGPUTextureBindingLayout texture{};
  WGPUStorageTextureBindingLayout storageTexture{};
};

struct WGPUBlendComponent {
  // The defaults compute src × 1 + dst × 0, so a component left alone writes the source unchanged.
  // Blending over the target sets SrcAlpha and OneMinusSrcAlpha instead: a source alpha of 0.25
  // keeps 75% of the destination.
  WGPUBlendOperation operation = WGPUBlendOperation::Add;
  WGPUBlendFactor srcFactor = WGPUBlendFactor::One;
  WGPUBlendFactor dstFactor = WGPUBlendFactor::Zero;
};

struct WGPUBlendState {
  // A colour target points to one of these; a null blend pointer in WGPUColorTargetState turns
  // blending off for that target.
  WGPUBlendComponent color{};
  WGPUBlendComponent alpha{};
};

struct WGPUBufferDescriptor {
  // With mappedAtCreation set, size must be a multiple of 4, and the whole buffer is writable at
  // once until wgpuBufferUnmap, with no MapWrite usage needed.
  WGPUChainedStruct* nextInChain{};
  WGPUStringView label{};
  WGPUBufferUsage usage{};
  uint64_t size{};
  WGPUBool mappedAtCreation{};
};

struct WGPUBufferMapCallbackInfo {
  // mode must be set, since no callback mode is 0; userdata1 and userdata2 come back unchanged as
  // the callback's last two arguments, which is how a result reaches the caller.
  WGPUChainedStruct* nextInChain{};
  WGPUCallbackMode mode{};
  WGPUBufferMapCallback callback{};
  void* userdata1{};
  void* userdata2{};
};

struct WGPUColor {
  // Doubles interpreted in the attachment format's own range: 0 to 1 for the Unorm formats, whole
  // numbers for the Uint and Sint ones.
  double r{};
  double g{};
  double b{};
  double a{};
};

struct WGPUColorTargetState {
  // format must equal the format of the colour attachment at the same index in every pass that
  // draws with the pipeline, which is why the warm-up target is created with the formats the
  // pipeline will meet.
  WGPUChainedStruct* nextInChain{};
  WGPUTextureFormat format{};
  const WGPUBlendState* blend{};
  WGPUColorWriteMask writeMask = WGPUColorWriteMask::All;
};

struct WGPUCommandBufferDescriptor {
  WGPUChainedStruct* nextInChain{};
  WGPUStringView label{};
};

struct WGPUCommandEncoderDescriptor {
  WGPUChainedStruct* nextInChain{};
  WGPUStringView label{};
};

struct WGPUCompilationInfo {
  // messages points to messageCount entries that the library owns and that are valid only during
  // the compilation info callback.
  WGPUChainedStruct* nextInChain{};
  size_t messageCount{};
  const WGPUCompilationMessage* messages{};
};

struct WGPUCompilationInfoCallbackInfo {
  WGPUChainedStruct* nextInChain{};
  WGPUCallbackMode mode{};
  WGPUCompilationInfoCallback callback{};
  void* userdata1{};
  void* userdata2{};
};

struct WGPUCompilationMessage {
  // lineNum and linePos are 1-based positions in the source, while offset and length count bytes
  // from its start: offset 10 and length 3 mark bytes 10 to 12.
  WGPUChainedStruct* nextInChain{};
  WGPUStringView message{};
  WGPUCompilationMessageType type{};
  uint64_t lineNum{};
  uint64_t linePos{};
  uint64_t offset{};
  uint64_t length{};
};

struct WGPUComputePassDescriptor {
  WGPUChainedStruct* nextInChain{};
  WGPUStringView label{};
  const WGPUPassTimestampWrites* timestampWrites{};
};

struct WGPUComputeState {
  // A null entryPoint view selects the module's only entry point of this stage; constants set WGSL
  // override values by key, and the vertex and fragment states use both fields the same way.
  WGPUChainedStruct* nextInChain{};
  WGPUShaderModule module{};
  WGPUStringView entryPoint{};
  size_t constantCount{};
  const WGPUConstantEntry* constants{};
};

struct WGPUComputePipelineDescriptor {
  // A null layout asks for one derived from the shader, whose groups
  // wgpuComputePipelineGetBindGroupLayout returns. The 48-byte compute state starts at 32 and ends
  // at 80.
  WGPUChainedStruct* nextInChain{};
  WGPUStringView label{};
  WGPUPipelineLayout layout{};
  WGPUComputeState compute{};
};

struct WGPUConstantEntry {
  // key names a WGSL override by its identifier or numeric id; value is a double whatever the
  // override's type.
  WGPUChainedStruct* nextInChain{};
  WGPUStringView key{};
  double value{};
};

struct WGPUStencilFaceState {
  // Each member left at {} is Undefined (0), which the API reads as Always for compare and Keep
  // for the operations, so a default face never changes the stencil buffer.
  WGPUCompareFunction compare{};
  WGPUStencilOperation failOp{};
  WGPUStencilOperation depthFailOp{};
  WGPUStencilOperation passOp{};
};

struct WGPUDepthStencilState {
  // format must match the depth attachment of the passes the pipeline draws in; depthWriteEnabled
  // and depthCompare must be given whenever the format has depth. Two 16-byte face states at 20
  // and 36 put stencilReadMask at 52, and the four 4-byte fields from stencilWriteMask at 56 end
  // at 72.
  WGPUChainedStruct* nextInChain{};
  WGPUTextureFormat format{};
  WGPUOptionalBool depthWriteEnabled = WGPUOptionalBool::Undefined;
  WGPUCompareFunction depthCompare{};
  WGPUStencilFaceState stencilFront{};
  WGPUStencilFaceState stencilBack{};
  uint32_t stencilReadMask = 0xFFFFFFFFu;
  uint32_t stencilWriteMask = 0xFFFFFFFFu;
  // depthBias adds a constant, depthBiasSlopeScale a multiple of the polygon's depth slope, and a
  // nonzero depthBiasClamp limits the magnitude of their sum.
  int32_t depthBias{};
  float depthBiasSlopeScale{};
  float depthBiasClamp{};
};

struct WGPUQueueDescriptor {
  WGPUChainedStruct* nextInChain{};
  WGPUStringView label{};
};

struct WGPUDeviceLostCallbackInfo {
  WGPUChainedStruct* nextInChain{};
  WGPUCallbackMode mode{};
  WGPUDeviceLostCallback callback{};
  void* userdata1{};
  void* userdata2{};
};

struct WGPUUncapturedErrorCallbackInfo {
  // Has no mode field: the callback runs whenever an error escapes every error scope.
  WGPUChainedStruct* nextInChain{};
  WGPUUncapturedErrorCallback callback{};
  void* userdata1{};
  void* userdata2{};
};

struct WGPUDeviceDescriptor {
  // Each of the requiredFeatureCount features must be supported by the adapter or the request
  // fails; a null requiredLimits takes the default limits. The callbacks are only taken here. The
  // 24-byte defaultQueue at 48 puts deviceLostCallbackInfo at 72, and 40 bytes on the 32-byte
  // error info sits at 112, ending at 144.
  WGPUChainedStruct* nextInChain{};
  WGPUStringView label{};
  size_t requiredFeatureCount{};
  const WGPUFeatureName* requiredFeatures{};
  const WGPULimits* requiredLimits{};
  WGPUQueueDescriptor defaultQueue{};
  WGPUDeviceLostCallbackInfo deviceLostCallbackInfo{};
  WGPUUncapturedErrorCallbackInfo uncapturedErrorCallbackInfo{};
};

struct WGPUExtent3D {
  // depthOrArrayLayers defaults to 1, so an extent naming only width and height is one 2D layer:
  // {64, 32} covers 64 × 32 × 1 texels.
  uint32_t width{};
  uint32_t height{};
  uint32_t depthOrArrayLayers = 1;
};

struct WGPUFragmentState {
  // targets gives one state per colour attachment, in attachment order; targetCount must reach
  // every @location that the entry point writes.
  WGPUChainedStruct* nextInChain{};
  WGPUShaderModule module{};
  WGPUStringView entryPoint{};
  size_t constantCount{};
  const WGPUConstantEntry* constants{};
  size_t targetCount{};
  const WGPUColorTargetState* targets{};
};

struct WGPUFuture {
  // The id an asynchronous call returns; wgpuInstanceWaitAny receives it inside a
  // WGPUFutureWaitInfo.
  uint64_t id{};
};

struct WGPUInstanceDescriptor {
  // A WGPUDawnInstanceDescriptor can be chained here through its chain(). requiredFeatures lists
  // instance features such as TimedWaitAny, and requiredLimits can raise timedWaitAnyMaxCount.
  WGPUChainedStruct* nextInChain{};
  size_t requiredFeatureCount{};
  const WGPUInstanceFeatureName* requiredFeatures{};
  const WGPUInstanceLimits* requiredLimits{};
};

struct WGPULimits {
  WGPUChainedStruct* nextInChain{};
  // Each limit defaults to the maximum of its type, the C API's mark for undefined: as required
  // limits that asks for the default, and wgpuAdapterGetLimits and wgpuDeviceGetLimits overwrite
  // every field with the real value.
  uint32_t maxTextureDimension1D = UINT32_MAX;
  uint32_t maxTextureDimension2D = UINT32_MAX;
  uint32_t maxTextureDimension3D = UINT32_MAX;
  uint32_t maxTextureArrayLayers = UINT32_MAX;
  uint32_t maxBindGroups = UINT32_MAX;
  uint32_t maxBindGroupsPlusVertexBuffers = UINT32_MAX;
  uint32_t maxBindingsPerBindGroup = UINT32_MAX;
  uint32_t maxDynamicUniformBuffersPerPipelineLayout = UINT32_MAX;
  uint32_t maxDynamicStorageBuffersPerPipelineLayout = UINT32_MAX;
  uint32_t maxSampledTexturesPerShaderStage = UINT32_MAX;
  uint32_t maxSamplersPerShaderStage = UINT32_MAX;
  uint32_t maxStorageBuffersPerShaderStage = UINT32_MAX;
  uint32_t maxStorageTexturesPerShaderStage = UINT32_MAX;
  uint32_t maxUniformBuffersPerShaderStage = UINT32_MAX;
  // The 64-bit limits at 64, 72 and 96 each start on an 8-byte boundary; maxBufferSize at 96
  // leaves 4 padding bytes after maxVertexBuffers at 88.
  uint64_t maxUniformBufferBindingSize = UINT64_MAX;
  uint64_t maxStorageBufferBindingSize = UINT64_MAX;
  // For the two alignments a lower number is the stronger request. Dynamic uniform offsets must be
  // multiples of minUniformBufferOffsetAlignment, 256 by default, so slot 3 of 64-byte uniforms
  // starts at 768, not 192.
  uint32_t minUniformBufferOffsetAlignment = UINT32_MAX;
  uint32_t minStorageBufferOffsetAlignment = UINT32_MAX;
  uint32_t maxVertexBuffers = UINT32_MAX;
  uint64_t maxBufferSize = UINT64_MAX;
  uint32_t maxVertexAttributes = UINT32_MAX;
  uint32_t maxVertexBufferArrayStride = UINT32_MAX;
  uint32_t maxInterStageShaderVariables = UINT32_MAX;
  uint32_t maxColorAttachments = UINT32_MAX;
  uint32_t maxColorAttachmentBytesPerSample = UINT32_MAX;
  uint32_t maxComputeWorkgroupStorageSize = UINT32_MAX;
  uint32_t maxComputeInvocationsPerWorkgroup = UINT32_MAX;
  uint32_t maxComputeWorkgroupSizeX = UINT32_MAX;
  uint32_t maxComputeWorkgroupSizeY = UINT32_MAX;
  uint32_t maxComputeWorkgroupSizeZ = UINT32_MAX;
  uint32_t maxComputeWorkgroupsPerDimension = UINT32_MAX;
  uint32_t maxImmediateSize = UINT32_MAX;
};

struct WGPUMultisampleState {
  // count must equal the sample count of every attachment in the passes that use the pipeline; in
  // mask, bit i keeps sample i, so the all-ones default keeps them all.
  WGPUChainedStruct* nextInChain{};
  uint32_t count = 1;
  uint32_t mask = 0xFFFFFFFFu;
  WGPUBool alphaToCoverageEnabled{};
};

struct WGPUOrigin3D {
  uint32_t x{};
  uint32_t y{};
  uint32_t z{};
};

struct WGPUPipelineLayoutDescriptor {
  // bindGroupLayouts[i] becomes @group(i) in the shaders, so a shader that uses @group(1) needs at
  // least two layouts here.
  WGPUChainedStruct* nextInChain{};
  WGPUStringView label{};
  size_t bindGroupLayoutCount{};
  const WGPUBindGroupLayout* bindGroupLayouts{};
  uint32_t immediateSize{};
};

struct WGPUPopErrorScopeCallbackInfo {
  WGPUChainedStruct* nextInChain{};
  WGPUCallbackMode mode{};
  WGPUPopErrorScopeCallback callback{};
  void* userdata1{};
  void* userdata2{};
};

struct WGPUPrimitiveState {
  // All members at {} give a triangle list with counter-clockwise front faces, no culling and
  // depth clipping on; unclippedDepth needs the DepthClipControl feature.
  WGPUChainedStruct* nextInChain{};
  WGPUPrimitiveTopology topology{};
  WGPUIndexFormat stripIndexFormat{};
  WGPUFrontFace frontFace{};
  WGPUCullMode cullMode{};
  WGPUBool unclippedDepth{};
};

struct WGPUQueueWorkDoneCallbackInfo {
  WGPUChainedStruct* nextInChain{};
  WGPUCallbackMode mode{};
  WGPUQueueWorkDoneCallback callback{};
  void* userdata1{};
  void* userdata2{};
};

struct WGPURenderPassColorAttachment {
  // depthSlice UINT32_MAX leaves it undefined, as every 2D view requires; only views of 3D
  // textures set a slice. A resolveTarget, when set, receives the averaged samples of a
  // multisampled view as the pass ends and must be single-sample with the same format. The 32-byte
  // clearValue starts at 40 and ends at 72.
  WGPUChainedStruct* nextInChain{};
  WGPUTextureView view{};
  uint32_t depthSlice = UINT32_MAX;
  WGPUTextureView resolveTarget{};
  WGPULoadOp loadOp{};
  WGPUStoreOp storeOp{};
  WGPUColor clearValue{};
};

struct WGPURenderPassDepthStencilAttachment {
  // depthClearValue NAN is undefined and must be replaced by a value from 0 to 1 when depthLoadOp
  // is Clear, as the warm-up pass does with 0. The stencil ops stay Undefined for formats without
  // stencil, and an aspect marked read-only takes no load or store op.
  WGPUChainedStruct* nextInChain{};
  WGPUTextureView view{};
  WGPULoadOp depthLoadOp{};
  WGPUStoreOp depthStoreOp{};
  float depthClearValue = NAN;
  WGPUBool depthReadOnly{};
  WGPULoadOp stencilLoadOp{};
  WGPUStoreOp stencilStoreOp{};
  uint32_t stencilClearValue{};
  WGPUBool stencilReadOnly{};
};

struct WGPURenderPassDescriptor {
  // colorAttachments points to colorAttachmentCount attachments that line up by index with the
  // pipeline's fragment targets; a null depthStencilAttachment makes a pass without depth, as the
  // warm-up pass does when no depth format was given.
  WGPUChainedStruct* nextInChain{};
  WGPUStringView label{};
  size_t colorAttachmentCount{};
  const WGPURenderPassColorAttachment* colorAttachments{};
  const WGPURenderPassDepthStencilAttachment* depthStencilAttachment{};
  WGPUQuerySet occlusionQuerySet{};
  const WGPUPassTimestampWrites* timestampWrites{};
};

struct WGPUVertexState {
  // buffers[i] describes the vertex buffer bound at slot i with
  // wgpuRenderPassEncoderSetVertexBuffer.
  WGPUChainedStruct* nextInChain{};
  WGPUShaderModule module{};
  WGPUStringView entryPoint{};
  size_t constantCount{};
  const WGPUConstantEntry* constants{};
  size_t bufferCount{};
  const WGPUVertexBufferLayout* buffers{};
};

struct WGPURenderPipelineDescriptor {
  // A null depthStencil draws without a depth attachment and a null fragment without colour
  // output. The 64-byte vertex state at 32 puts primitive at 96, the 32-byte primitive state puts
  // depthStencil at 128, and multisample at 136 runs to fragment at 160, for 168 in all.
  WGPUChainedStruct* nextInChain{};
  WGPUStringView label{};
  WGPUPipelineLayout layout{};
  WGPUVertexState vertex{};
  WGPUPrimitiveState primitive{};
  const WGPUDepthStencilState* depthStencil{};
  WGPUMultisampleState multisample{};
  const WGPUFragmentState* fragment{};
};

struct WGPURequestAdapterCallbackInfo {
  WGPUChainedStruct* nextInChain{};
  WGPUCallbackMode mode{};
  WGPURequestAdapterCallback callback{};
  void* userdata1{};
  void* userdata2{};
};

struct WGPURequestAdapterOptions {
  // compatibleSurface, when set, limits the choice to adapters that can present to that surface;
  // forceFallbackAdapter asks for a software adapter.
  WGPUChainedStruct* nextInChain{};
  WGPUFeatureLevel featureLevel{};
  WGPUPowerPreference powerPreference{};
  WGPUBool forceFallbackAdapter{};
  WGPUBackendType backendType{};
  WGPUSurface compatibleSurface{};
};

struct WGPURequestDeviceCallbackInfo {
  WGPUChainedStruct* nextInChain{};
  WGPUCallbackMode mode{};
  WGPURequestDeviceCallback callback{};
  void* userdata1{};
  void* userdata2{};
};

struct WGPUSamplerDescriptor {
  // lodMinClamp 0 with lodMaxClamp 32 lets every mip level be sampled, and maxAnisotropy above 1
  // requires all three filters to be Linear. Nine 4-byte fields from 24 put the 2-byte
  // maxAnisotropy at 60, padded to 64.
  WGPUChainedStruct* nextInChain{};
  WGPUStringView label{};
  WGPUAddressMode addressModeU = WGPUAddressMode::ClampToEdge;
  WGPUAddressMode addressModeV = WGPUAddressMode::ClampToEdge;
  WGPUAddressMode addressModeW = WGPUAddressMode::ClampToEdge;
  WGPUFilterMode magFilter = WGPUFilterMode::Nearest;
  WGPUFilterMode minFilter = WGPUFilterMode::Nearest;
  WGPUMipmapFilterMode mipmapFilter = WGPUMipmapFilterMode::Nearest;
  float lodMinClamp{};
  float lodMaxClamp = 32.0f;
  WGPUCompareFunction compare{};
  uint16_t maxAnisotropy = 1;
};

struct WGPUShaderModuleDescriptor {
  // Holds only a label; the code comes from a chained source struct such as WGPUShaderSourceWGSL.
  WGPUChainedStruct* nextInChain{};
  WGPUStringView label{};
};

struct WGPUShaderSourceWGSL {
  // chain is embedded rather than pointed to, so its address is the struct's address: passing
  // &source.chain as nextInChain lets the library find code at offset 16. chain.sType must be set
  // to ShaderSourceWGSL.
  WGPUChainedStruct chain{};
  WGPUStringView code{};
};

struct WGPUSupportedFeatures {
  // Filled by wgpuAdapterGetFeatures with an array that the library owns until
  // wgpuSupportedFeaturesFreeMembers.
  size_t featureCount{};
  const WGPUFeatureName* features{};
};

struct WGPUSurfaceCapabilities {
  // The three arrays belong to the library until wgpuSurfaceCapabilitiesFreeMembers; formats[0] is
  // the surface's preferred format.
  WGPUChainedStruct* nextInChain{};
  WGPUTextureUsage usages{};
  size_t formatCount{};
  const WGPUTextureFormat* formats{};
  size_t presentModeCount{};
  const WGPUPresentMode* presentModes{};
  size_t alphaModeCount{};
  const WGPUCompositeAlphaMode* alphaModes{};
};

struct WGPUSurfaceConfiguration {
  // width and height must both be nonzero, so a minimised window cannot be configured at 0 × 0;
  // format and presentMode must be among those the capabilities list.
  WGPUChainedStruct* nextInChain{};
  WGPUDevice device{};
  WGPUTextureFormat format{};
  WGPUTextureUsage usage{};
  uint32_t width{};
  uint32_t height{};
  size_t viewFormatCount{};
  const WGPUTextureFormat* viewFormats{};
  WGPUCompositeAlphaMode alphaMode{};
  WGPUPresentMode presentMode{};
};

struct WGPUSurfaceDescriptor {
  // Names no window itself: one of the three source structs that follow is chained into
  // nextInChain.
  WGPUChainedStruct* nextInChain{};
  WGPUStringView label{};
};

struct WGPUSurfaceSourceWaylandSurface {
  // display and surface carry the client's Wayland display and surface pointers.
  WGPUChainedStruct chain{};
  void* display{};
  void* surface{};
};

struct WGPUSurfaceSourceXCBWindow {
  // window is the 32-bit XCB window id, at offset 24 after the connection pointer.
  WGPUChainedStruct chain{};
  void* connection{};
  uint32_t window{};
};

struct WGPUSurfaceSourceXlibWindow {
  // window holds the Xlib Window id, 64 bits wide here, and display the Display pointer.
  WGPUChainedStruct chain{};
  void* display{};
  uint64_t window{};
};

struct WGPUSurfaceTexture {
  // texture is usable only when status is one of the two Success values; it is the image that the
  // next wgpuSurfacePresent shows.
  WGPUChainedStruct* nextInChain{};
  WGPUTexture texture{};
  WGPUSurfaceGetCurrentTextureStatus status{};
};

struct WGPUTexelCopyBufferLayout {
  // bytesPerRow and rowsPerImage left at their maximum are undefined, allowed only when the copy
  // is one row or one image. RGBA8 rows 100 texels wide take 400 bytes for wgpuQueueWriteTexture,
  // but copies through a buffer need multiples of 256, so 512.
  uint64_t offset{};
  uint32_t bytesPerRow = UINT32_MAX;
  uint32_t rowsPerImage = UINT32_MAX;
};

struct WGPUTexelCopyBufferInfo {
  WGPUTexelCopyBufferLayout layout{};
  WGPUBuffer buffer{};
};

struct WGPUTexelCopyTextureInfo {
  // origin is counted in texels of mipLevel; its 12 bytes from 12 put aspect at 24, padded to 32.
  WGPUTexture texture{};
  uint32_t mipLevel{};
  WGPUOrigin3D origin{};
  WGPUTextureAspect aspect = WGPUTextureAspect::All;
};

struct WGPUTextureDescriptor {
  // usage has no default and must name every way the texture is used. A sampleCount above 1 is
  // allowed only for 2D textures with one mip level. viewFormats lists other formats views may
  // take, such as the Srgb variant of format. The 12-byte size at 36 ends at 48, and after
  // sampleCount at 56 padding aligns viewFormatCount to 64.
  WGPUChainedStruct* nextInChain{};
  WGPUStringView label{};
  WGPUTextureUsage usage{};
  WGPUTextureDimension dimension = WGPUTextureDimension::e2D;
  WGPUExtent3D size{};
  WGPUTextureFormat format{};
  uint32_t mipLevelCount = 1;
  uint32_t sampleCount = 1;
  size_t viewFormatCount{};
  const WGPUTextureFormat* viewFormats{};
};

struct WGPUTextureViewDescriptor {
  // At its defaults the view covers every mip level and array layer from 0 in the texture's format
  // and dimension; mipLevelCount and arrayLayerCount at their maximum mean all that remain, and a
  // usage of None takes the texture's usage.
  WGPUChainedStruct* nextInChain{};
  WGPUStringView label{};
  WGPUTextureFormat format{};
  WGPUTextureViewDimension dimension{};
  uint32_t baseMipLevel{};
  uint32_t mipLevelCount = UINT32_MAX;
  uint32_t baseArrayLayer{};
  uint32_t arrayLayerCount = UINT32_MAX;
  WGPUTextureAspect aspect{};
  WGPUTextureUsage usage{};
};

struct WGPUVertexAttribute {
  // offset counts bytes from the start of one element and shaderLocation is the @location the
  // vertex shader reads; the quad's uv attribute sits at 12, after three 4-byte floats.
  WGPUChainedStruct* nextInChain{};
  WGPUVertexFormat format{};
  uint64_t offset{};
  uint32_t shaderLocation{};
};

struct WGPUVertexBufferLayout {
  // arrayStride is the distance between consecutive elements, 20 for a QuadVertex: the attribute
  // at offset 12 of vertex i is read at 20 × i + 12, so the uv of vertex 3 sits at byte 72.
  WGPUChainedStruct* nextInChain{};
  WGPUVertexStepMode stepMode{};
  uint64_t arrayStride{};
  size_t attributeCount{};
  const WGPUVertexAttribute* attributes{};
};

struct WGPUFutureWaitInfo {
  // wgpuInstanceWaitAny sets completed for each future that has finished, so the caller passes an
  // array with completed false and reads it back afterwards.
  WGPUFuture future{};
  WGPUBool completed{};
};

struct WGPUInstanceLimits {
  // timedWaitAnyMaxCount caps how many futures a single wgpuInstanceWaitAny with a timeout may
  // take.
  WGPUChainedStruct* nextInChain{};
  size_t timedWaitAnyMaxCount{};
};

// Chained into WGPULimits: the limits that only the compatibility feature level lowers.
struct WGPUCompatibilityModeLimits {
  // Unlike the other chained structs, chain is already given the right sType, so the struct can be
  // hooked into WGPULimits::nextInChain without setting it; each limit defaults to its maximum,
  // the undefined mark.
  WGPUChainedStruct chain{nullptr, WGPUSType::CompatibilityModeLimits};
  uint32_t maxStorageBuffersInVertexStage = UINT32_MAX;
  uint32_t maxStorageTexturesInVertexStage = UINT32_MAX;
  uint32_t maxStorageBuffersInFragmentStage = UINT32_MAX;
  uint32_t maxStorageTexturesInFragmentStage = UINT32_MAX;
};

// Where Dawn's log messages go (of the instance, or of a device); without one, the instance's go
// to the standard streams and a device's nowhere.
struct WGPULoggingCallbackInfo {
  // Has no mode: the callback runs whenever the library logs. It goes inside
  // WGPUDawnInstanceDescriptor for the instance's messages or to wgpuDeviceSetLoggingCallback for
  // a device's.
  WGPUChainedStruct* nextInChain{};
  WGPULoggingCallback callback{};
  void* userdata1{};
  void* userdata2{};
};

// Dawn's own instance options. Its first field follows the chain header inside the header's
// 16 bytes, so the struct is laid out flat and chained through chain(). The defaults are Dawn's.
struct WGPUDawnInstanceDescriptor {
  // next and sType sit at 0 and 8, where WGPUChainedStruct keeps them, with sType preset, so the
  // header that chain() returns is complete once the caller sets next to link any further struct.
  WGPUChainedStruct* next{};
  WGPUSType sType = WGPUSType::DawnInstanceDescriptor;
  uint32_t additionalRuntimeSearchPathsCount{};
  const char* const* additionalRuntimeSearchPaths{};
  void* platform{};
  uint32_t backendValidationLevel = 2;  // disabled
  bool beginCaptureOnStartup{};
  WGPULoggingCallbackInfo loggingCallbackInfo{};

  // Returns this struct's own address viewed as a header, resting on the offsets asserted at the
  // end; it is passed as WGPUInstanceDescriptor::nextInChain, and the struct has to live until
  // wgpuCreateInstance returns.
  WGPUChainedStruct* chain() { return reinterpret_cast<WGPUChainedStruct*>(this); }
};

// ---- Functions ----

WGPUInstance wgpuCreateInstance(const WGPUInstanceDescriptor* descriptor);
// Returns at once; the adapter reaches the caller only through the callback, so a caller wanting
// it synchronously waits on the returned future with wgpuInstanceWaitAny and then reads what the
// callback stored through userdata1.
WGPUFuture wgpuInstanceRequestAdapter(WGPUInstance instance,
                                      const WGPURequestAdapterOptions* options,
                                      WGPURequestAdapterCallbackInfo callbackInfo);
// Runs, on the calling thread, the callbacks of finished requests whose mode is
// AllowProcessEvents, and returns without waiting for unfinished ones.
void wgpuInstanceProcessEvents(WGPUInstance instance);
WGPUSurface wgpuInstanceCreateSurface(WGPUInstance instance,
                                      const WGPUSurfaceDescriptor* descriptor);
void wgpuInstanceRelease(WGPUInstance instance);
// The device's lost and uncaptured error callbacks are taken from the descriptor here and cannot
// be set later.
WGPUFuture wgpuAdapterRequestDevice(WGPUAdapter adapter, const WGPUDeviceDescriptor* descriptor,
                                    WGPURequestDeviceCallbackInfo callbackInfo);
// Fills every field of limits, including chained structs such as WGPUCompatibilityModeLimits whose
// sType is set.
WGPUStatus wgpuAdapterGetLimits(WGPUAdapter adapter, WGPULimits* limits);
void wgpuAdapterGetFeatures(WGPUAdapter adapter, WGPUSupportedFeatures* features);
WGPUStatus wgpuAdapterGetInfo(WGPUAdapter adapter, WGPUAdapterInfo* info);
// Takes the struct by value and frees what its views point to; the copy the caller still holds
// then points to freed memory.
void wgpuAdapterInfoFreeMembers(WGPUAdapterInfo adapterInfo);
void wgpuSupportedFeaturesFreeMembers(WGPUSupportedFeatures supportedFeatures);
void wgpuAdapterRelease(WGPUAdapter adapter);
// Returns a new reference on each call, to be released with wgpuQueueRelease.
WGPUQueue wgpuDeviceGetQueue(WGPUDevice device);
WGPUBuffer wgpuDeviceCreateBuffer(WGPUDevice device, const WGPUBufferDescriptor* descriptor);
WGPUTexture wgpuDeviceCreateTexture(WGPUDevice device, const WGPUTextureDescriptor* descriptor);
WGPUSampler wgpuDeviceCreateSampler(WGPUDevice device, const WGPUSamplerDescriptor* descriptor);
WGPUShaderModule wgpuDeviceCreateShaderModule(WGPUDevice device,
                                              const WGPUShaderModuleDescriptor* descriptor);
WGPUBindGroupLayout wgpuDeviceCreateBindGroupLayout(
    WGPUDevice device, const WGPUBindGroupLayoutDescriptor* descriptor);
WGPUBindGroup wgpuDeviceCreateBindGroup(WGPUDevice device,
                                        const WGPUBindGroupDescriptor* descriptor);
WGPUPipelineLayout wgpuDeviceCreatePipelineLayout(WGPUDevice device,
                                                  const WGPUPipelineLayoutDescriptor* descriptor);
// Validates at once and, on bad input, still returns a handle to an invalid object, reporting the
// failure through error scopes or the uncaptured error callback.
WGPURenderPipeline wgpuDeviceCreateRenderPipeline(WGPUDevice device,
                                                  const WGPURenderPipelineDescriptor* descriptor);
WGPUComputePipeline wgpuDeviceCreateComputePipeline(
    WGPUDevice device, const WGPUComputePipelineDescriptor* descriptor);
WGPUCommandEncoder wgpuDeviceCreateCommandEncoder(WGPUDevice device,
                                                  const WGPUCommandEncoderDescriptor* descriptor);
// Each push is paired with one wgpuDevicePopErrorScope on the same device, innermost first; an
// error is caught by the innermost scope whose filter matches it.
void wgpuDevicePushErrorScope(WGPUDevice device, WGPUErrorFilter filter);
// Replaces any callback set earlier for this device.
void wgpuDeviceSetLoggingCallback(WGPUDevice device, WGPULoggingCallbackInfo callbackInfo);
WGPUFuture wgpuDevicePopErrorScope(WGPUDevice device, WGPUPopErrorScopeCallbackInfo callbackInfo);
WGPUStatus wgpuDeviceGetLimits(WGPUDevice device, WGPULimits* limits);
void wgpuDeviceRelease(WGPUDevice device);
// Destroy ends the device at once and reports its loss with reason Destroyed, while Release only
// drops a reference; objects created from a destroyed device become unusable.
void wgpuDeviceDestroy(WGPUDevice device);
// Copies data before returning, so the source can be reused at once; bufferOffset and size must be
// multiples of 4, and the buffer needs CopyDst usage.
void wgpuQueueWriteBuffer(WGPUQueue queue, WGPUBuffer buffer, uint64_t bufferOffset,
                          const void* data, size_t size);
// Also copies at once; dataSize must reach the last row, so 100 × 2 RGBA8 texels at 400 bytes per
// row need 800 bytes.
void wgpuQueueWriteTexture(WGPUQueue queue, const WGPUTexelCopyTextureInfo* destination,
                           const void* data, size_t dataSize,
                           const WGPUTexelCopyBufferLayout* dataLayout,
                           const WGPUExtent3D* writeSize);
// Submitting consumes the command buffers, which cannot be submitted again; releasing them
// afterwards only drops the handles.
void wgpuQueueSubmit(WGPUQueue queue, size_t commandCount, const WGPUCommandBuffer* commands);
// Completes once all work submitted before the call has finished on the GPU.
WGPUFuture wgpuQueueOnSubmittedWorkDone(WGPUQueue queue,
                                        WGPUQueueWorkDoneCallbackInfo callbackInfo);
void wgpuQueueRelease(WGPUQueue queue);
// offset must be a multiple of 8 and size of 4; the range becomes readable through
// wgpuBufferGetConstMappedRange only after the callback reports Success.
WGPUFuture wgpuBufferMapAsync(WGPUBuffer buffer, WGPUMapMode mode, size_t offset, size_t size,
                              WGPUBufferMapCallbackInfo callbackInfo);
// Both getters return null unless the range lies inside the mapped part, and their pointers are
// valid only until wgpuBufferUnmap.
const void* wgpuBufferGetConstMappedRange(WGPUBuffer buffer, size_t offset, size_t size);
void* wgpuBufferGetMappedRange(WGPUBuffer buffer, size_t offset, size_t size);
void wgpuBufferUnmap(WGPUBuffer buffer);
void wgpuBufferRelease(WGPUBuffer buffer);
// Frees the buffer's memory now, whatever references remain; Release frees it only when the last
// reference goes.
void wgpuBufferDestroy(WGPUBuffer buffer);
uint64_t wgpuBufferGetSize(WGPUBuffer buffer);
// A null descriptor gives the default view, in the texture's format over every mip level and
// layer.
WGPUTextureView wgpuTextureCreateView(WGPUTexture texture,
                                      const WGPUTextureViewDescriptor* descriptor);
void wgpuTextureRelease(WGPUTexture texture);
void wgpuTextureDestroy(WGPUTexture texture);
// These read back values fixed at creation, so they never change for a given texture.
uint32_t wgpuTextureGetWidth(WGPUTexture texture);
uint32_t wgpuTextureGetHeight(WGPUTexture texture);
uint32_t wgpuTextureGetMipLevelCount(WGPUTexture texture);
WGPUTextureFormat wgpuTextureGetFormat(WGPUTexture texture);
WGPUTextureUsage wgpuTextureGetUsage(WGPUTexture texture);
uint32_t wgpuTextureGetSampleCount(WGPUTexture texture);
void wgpuTextureViewRelease(WGPUTextureView textureView);
void wgpuSamplerRelease(WGPUSampler sampler);
WGPUFuture wgpuShaderModuleGetCompilationInfo(WGPUShaderModule shaderModule,
                                              WGPUCompilationInfoCallbackInfo callbackInfo);
void wgpuShaderModuleRelease(WGPUShaderModule shaderModule);
void wgpuBindGroupLayoutRelease(WGPUBindGroupLayout bindGroupLayout);
void wgpuBindGroupRelease(WGPUBindGroup bindGroup);
void wgpuPipelineLayoutRelease(WGPUPipelineLayout pipelineLayout);
void wgpuRenderPipelineRelease(WGPURenderPipeline renderPipeline);
// Meaningful for pipelines created with a null layout; each call returns a new reference, which
// must be released.
WGPUBindGroupLayout wgpuRenderPipelineGetBindGroupLayout(WGPURenderPipeline renderPipeline,
                                                         uint32_t groupIndex);
void wgpuComputePipelineRelease(WGPUComputePipeline computePipeline);
WGPUBindGroupLayout wgpuComputePipelineGetBindGroupLayout(WGPUComputePipeline computePipeline,
                                                          uint32_t groupIndex);
// Locks the command encoder until wgpuRenderPassEncoderEnd, so nothing else may be recorded on it
// meanwhile; the descriptor and attachments are read during the call, which lets the warm-up pass
// keep them as locals.
WGPURenderPassEncoder wgpuCommandEncoderBeginRenderPass(WGPUCommandEncoder commandEncoder,
                                                        const WGPURenderPassDescriptor* descriptor);
WGPUComputePassEncoder wgpuCommandEncoderBeginComputePass(
    WGPUCommandEncoder commandEncoder, const WGPUComputePassDescriptor* descriptor);
// Offsets and size must be multiples of 4; the source needs CopySrc usage and the destination
// CopyDst.
void wgpuCommandEncoderCopyBufferToBuffer(WGPUCommandEncoder commandEncoder, WGPUBuffer source,
                                          uint64_t sourceOffset, WGPUBuffer destination,
                                          uint64_t destinationOffset, uint64_t size);
// The buffer's rows must lie bytesPerRow apart, a multiple of 256: reading back 3 rows of 10 RGBA8
// texels needs bytesPerRow 256 and 2 × 256 + 40 = 552 bytes.
void wgpuCommandEncoderCopyTextureToBuffer(WGPUCommandEncoder commandEncoder,
                                           const WGPUTexelCopyTextureInfo* source,
                                           const WGPUTexelCopyBufferInfo* destination,
                                           const WGPUExtent3D* copySize);
void wgpuCommandEncoderCopyBufferToTexture(WGPUCommandEncoder commandEncoder,
                                           const WGPUTexelCopyBufferInfo* source,
                                           const WGPUTexelCopyTextureInfo* destination,
                                           const WGPUExtent3D* copySize);
// Yields an invalid command buffer if a pass is still open; the encoder records nothing after
// this.
WGPUCommandBuffer wgpuCommandEncoderFinish(WGPUCommandEncoder commandEncoder,
                                           const WGPUCommandBufferDescriptor* descriptor);
void wgpuCommandEncoderRelease(WGPUCommandEncoder commandEncoder);
void wgpuCommandBufferRelease(WGPUCommandBuffer commandBuffer);
void wgpuRenderPassEncoderSetPipeline(WGPURenderPassEncoder renderPassEncoder,
                                      WGPURenderPipeline pipeline);
// dynamicOffsets supplies one offset per dynamic binding of the group, in binding order, each a
// multiple of the matching alignment limit.
void wgpuRenderPassEncoderSetBindGroup(WGPURenderPassEncoder renderPassEncoder, uint32_t groupIndex,
                                       WGPUBindGroup group, size_t dynamicOffsetCount,
                                       const uint32_t* dynamicOffsets);
// size UINT64_MAX binds the rest of the buffer from offset; the unit quad needs 4 vertices × 20
// bytes = 80.
void wgpuRenderPassEncoderSetVertexBuffer(WGPURenderPassEncoder renderPassEncoder, uint32_t slot,
                                          WGPUBuffer buffer, uint64_t offset, uint64_t size);
void wgpuRenderPassEncoderSetIndexBuffer(WGPURenderPassEncoder renderPassEncoder, WGPUBuffer buffer,
                                         WGPUIndexFormat format, uint64_t offset, uint64_t size);
// x, y, width and height are in pixels of the attachments, and minDepth and maxDepth lie between 0
// and 1.
void wgpuRenderPassEncoderSetViewport(WGPURenderPassEncoder renderPassEncoder, float x, float y,
                                      float width, float height, float minDepth, float maxDepth);
void wgpuRenderPassEncoderSetScissorRect(WGPURenderPassEncoder renderPassEncoder, uint32_t x,
                                         uint32_t y, uint32_t width, uint32_t height);
// Draws vertexCount vertices for each instance; the four-vertex strip is drawn with vertexCount 4
// and instanceCount 1.
void wgpuRenderPassEncoderDraw(WGPURenderPassEncoder renderPassEncoder, uint32_t vertexCount,
                               uint32_t instanceCount, uint32_t firstVertex,
                               uint32_t firstInstance);
// baseVertex is added to each index before the fetch, so index 2 with baseVertex 4 reads vertex 6.
void wgpuRenderPassEncoderDrawIndexed(WGPURenderPassEncoder renderPassEncoder, uint32_t indexCount,
                                      uint32_t instanceCount, uint32_t firstIndex,
                                      int32_t baseVertex, uint32_t firstInstance);
// Must come before wgpuCommandEncoderFinish, since the command encoder stays locked until the pass
// ends.
void wgpuRenderPassEncoderEnd(WGPURenderPassEncoder renderPassEncoder);
void wgpuRenderPassEncoderRelease(WGPURenderPassEncoder renderPassEncoder);
void wgpuComputePassEncoderSetPipeline(WGPUComputePassEncoder computePassEncoder,
                                       WGPUComputePipeline pipeline);
void wgpuComputePassEncoderSetBindGroup(WGPUComputePassEncoder computePassEncoder,
                                        uint32_t groupIndex, WGPUBindGroup group,
                                        size_t dynamicOffsetCount, const uint32_t* dynamicOffsets);
// Counts workgroups, not invocations: 1000 items with @workgroup_size(64) need (1000 + 63) / 64 =
// 16 groups.
void wgpuComputePassEncoderDispatchWorkgroups(WGPUComputePassEncoder computePassEncoder,
                                              uint32_t workgroupCountX, uint32_t workgroupCountY,
                                              uint32_t workgroupCountZ);
void wgpuComputePassEncoderEnd(WGPUComputePassEncoder computePassEncoder);
void wgpuComputePassEncoderRelease(WGPUComputePassEncoder computePassEncoder);
// Lists only what this adapter can do with this surface; the result is freed with
// wgpuSurfaceCapabilitiesFreeMembers.
WGPUStatus wgpuSurfaceGetCapabilities(WGPUSurface surface, WGPUAdapter adapter,
                                      WGPUSurfaceCapabilities* capabilities);
void wgpuSurfaceCapabilitiesFreeMembers(WGPUSurfaceCapabilities surfaceCapabilities);
// Called again after a resize or an Outdated status; wgpuSurfaceUnconfigure drops the surface's
// textures.
void wgpuSurfaceConfigure(WGPUSurface surface, const WGPUSurfaceConfiguration* config);
void wgpuSurfaceUnconfigure(WGPUSurface surface);
// Called once per frame before drawing to the surface; the status in surfaceTexture decides
// whether the returned texture may be used.
void wgpuSurfaceGetCurrentTexture(WGPUSurface surface, WGPUSurfaceTexture* surfaceTexture);
// The status this build returns here is not meaningful (seen as garbage): rely on the device's
// error reporting instead.
WGPUStatus wgpuSurfacePresent(WGPUSurface surface);
void wgpuSurfaceRelease(WGPUSurface surface);
// A timeoutNS of 0 only polls; a larger one needs the TimedWaitAny instance feature. Returns once
// at least one listed future completes or the time runs out.
WGPUWaitStatus wgpuInstanceWaitAny(WGPUInstance instance, size_t futureCount,
                                   WGPUFutureWaitInfo* futures, uint64_t timeoutNS);

}  // extern "C"

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// Bitwise operators for the flag sets.
#define GLINT_WGPU_FLAG_OPERATORS(Flags)                                            \
  constexpr Flags operator|(Flags a, Flags b) {                                     \
    return static_cast<Flags>(static_cast<uint64_t>(a) | static_cast<uint64_t>(b)); \
  }                                                                                 \
  constexpr Flags operator&(Flags a, Flags b) {                                     \
    return static_cast<Flags>(static_cast<uint64_t>(a) & static_cast<uint64_t>(b)); \
  }                                                                                 \
  constexpr Flags& operator|=(Flags& a, Flags b) { return a = a | b; }              \
  constexpr bool any(Flags a) { return static_cast<uint64_t>(a) != 0; }

// Each use defines |, & and |= on the raw 64-bit values and any() to test a result:
// any(WGPUTextureUsage::RenderAttachment & usage) is true for a usage of 0x11, as 0x10 & 0x11 =
// 0x10. The macro is undefined right after its five uses.
GLINT_WGPU_FLAG_OPERATORS(WGPUBufferUsage)
GLINT_WGPU_FLAG_OPERATORS(WGPUColorWriteMask)
GLINT_WGPU_FLAG_OPERATORS(WGPUMapMode)
GLINT_WGPU_FLAG_OPERATORS(WGPUShaderStage)
GLINT_WGPU_FLAG_OPERATORS(WGPUTextureUsage)
#undef GLINT_WGPU_FLAG_OPERATORS

// ---- Layout checks against the ABI of the linked build ----

static_assert(sizeof(WGPUStringView) == 16 && alignof(WGPUStringView) == 8);
// Each pair that follows checks a struct's size and alignment and then every field offset, so a
// changed field type or order in the declarations above stops the build here rather than
// misplacing fields at run time.
static_assert(offsetof(WGPUStringView, data) == 0 && offsetof(WGPUStringView, length) == 8);
static_assert(sizeof(WGPUChainedStruct) == 16 && alignof(WGPUChainedStruct) == 8);
static_assert(offsetof(WGPUChainedStruct, next) == 0 && offsetof(WGPUChainedStruct, sType) == 8);
static_assert(sizeof(WGPUAdapterInfo) == 96 && alignof(WGPUAdapterInfo) == 8);
static_assert(
    offsetof(WGPUAdapterInfo, nextInChain) == 0 && offsetof(WGPUAdapterInfo, vendor) == 8 &&
    offsetof(WGPUAdapterInfo, architecture) == 24 && offsetof(WGPUAdapterInfo, device) == 40 &&
    offsetof(WGPUAdapterInfo, description) == 56 && offsetof(WGPUAdapterInfo, backendType) == 72 &&
    offsetof(WGPUAdapterInfo, adapterType) == 76 && offsetof(WGPUAdapterInfo, vendorID) == 80 &&
    offsetof(WGPUAdapterInfo, deviceID) == 84 && offsetof(WGPUAdapterInfo, subgroupMinSize) == 88 &&
    offsetof(WGPUAdapterInfo, subgroupMaxSize) == 92);
static_assert(sizeof(WGPUBindGroupDescriptor) == 48 && alignof(WGPUBindGroupDescriptor) == 8);
static_assert(offsetof(WGPUBindGroupDescriptor, nextInChain) == 0 &&
              offsetof(WGPUBindGroupDescriptor, label) == 8 &&
              offsetof(WGPUBindGroupDescriptor, layout) == 24 &&
              offsetof(WGPUBindGroupDescriptor, entryCount) == 32 &&
              offsetof(WGPUBindGroupDescriptor, entries) == 40);
static_assert(sizeof(WGPUBindGroupEntry) == 56 && alignof(WGPUBindGroupEntry) == 8);
static_assert(offsetof(WGPUBindGroupEntry, nextInChain) == 0 &&
              offsetof(WGPUBindGroupEntry, binding) == 8 &&
              offsetof(WGPUBindGroupEntry, buffer) == 16 &&
              offsetof(WGPUBindGroupEntry, offset) == 24 &&
              offsetof(WGPUBindGroupEntry, size) == 32 &&
              offsetof(WGPUBindGroupEntry, sampler) == 40 &&
              offsetof(WGPUBindGroupEntry, textureView) == 48);
static_assert(sizeof(WGPUBindGroupLayoutDescriptor) == 40 &&
              alignof(WGPUBindGroupLayoutDescriptor) == 8);
static_assert(offsetof(WGPUBindGroupLayoutDescriptor, nextInChain) == 0 &&
              offsetof(WGPUBindGroupLayoutDescriptor, label) == 8 &&
              offsetof(WGPUBindGroupLayoutDescriptor, entryCount) == 24 &&
              offsetof(WGPUBindGroupLayoutDescriptor, entries) == 32);
static_assert(sizeof(WGPUBufferBindingLayout) == 24 && alignof(WGPUBufferBindingLayout) == 8);
static_assert(offsetof(WGPUBufferBindingLayout, nextInChain) == 0 &&
              offsetof(WGPUBufferBindingLayout, type) == 8 &&
              offsetof(WGPUBufferBindingLayout, hasDynamicOffset) == 12 &&
              offsetof(WGPUBufferBindingLayout, minBindingSize) == 16);
static_assert(sizeof(WGPUSamplerBindingLayout) == 16 && alignof(WGPUSamplerBindingLayout) == 8);
static_assert(offsetof(WGPUSamplerBindingLayout, nextInChain) == 0 &&
              offsetof(WGPUSamplerBindingLayout, type) == 8);
static_assert(sizeof(WGPUTextureBindingLayout) == 24 && alignof(WGPUTextureBindingLayout) == 8);
static_assert(offsetof(WGPUTextureBindingLayout, nextInChain) == 0 &&
              offsetof(WGPUTextureBindingLayout, sampleType) == 8 &&
              offsetof(WGPUTextureBindingLayout, viewDimension) == 12 &&
              offsetof(WGPUTextureBindingLayout, multisampled) == 16);
static_assert(sizeof(WGPUStorageTextureBindingLayout) == 24 &&
              alignof(WGPUStorageTextureBindingLayout) == 8);
static_assert(offsetof(WGPUStorageTextureBindingLayout, nextInChain) == 0 &&
              offsetof(WGPUStorageTextureBindingLayout, access) == 8 &&
              offsetof(WGPUStorageTextureBindingLayout, format) == 12 &&
              offsetof(WGPUStorageTextureBindingLayout, viewDimension) == 16);
static_assert(sizeof(WGPUBindGroupLayoutEntry) == 120 && alignof(WGPUBindGroupLayoutEntry) == 8);
static_assert(offsetof(WGPUBindGroupLayoutEntry, nextInChain) == 0 &&
              offsetof(WGPUBindGroupLayoutEntry, binding) == 8 &&
              offsetof(WGPUBindGroupLayoutEntry, visibility) == 16 &&
              offsetof(WGPUBindGroupLayoutEntry, bindingArraySize) == 24 &&
              offsetof(WGPUBindGroupLayoutEntry, buffer) == 32 &&
              offsetof(WGPUBindGroupLayoutEntry, sampler) == 56 &&
              offsetof(WGPUBindGroupLayoutEntry, texture) == 72 &&
              offsetof(WGPUBindGroupLayoutEntry, storageTexture) == 96);
static_assert(sizeof(WGPUBlendComponent) == 12 && alignof(WGPUBlendComponent) == 4);
static_assert(offsetof(WGPUBlendComponent, operation) == 0 &&
              offsetof(WGPUBlendComponent, srcFactor) == 4 &&
              offsetof(WGPUBlendComponent, dstFactor) == 8);
static_assert(sizeof(WGPUBlendState) == 24 && alignof(WGPUBlendState) == 4);
static_assert(offsetof(WGPUBlendState, color) == 0 && offsetof(WGPUBlendState, alpha) == 12);
static_assert(sizeof(WGPUBufferDescriptor) == 48 && alignof(WGPUBufferDescriptor) == 8);
static_assert(offsetof(WGPUBufferDescriptor, nextInChain) == 0 &&
              offsetof(WGPUBufferDescriptor, label) == 8 &&
              offsetof(WGPUBufferDescriptor, usage) == 24 &&
              offsetof(WGPUBufferDescriptor, size) == 32 &&
              offsetof(WGPUBufferDescriptor, mappedAtCreation) == 40);
static_assert(sizeof(WGPUBufferMapCallbackInfo) == 40 && alignof(WGPUBufferMapCallbackInfo) == 8);
static_assert(offsetof(WGPUBufferMapCallbackInfo, nextInChain) == 0 &&
              offsetof(WGPUBufferMapCallbackInfo, mode) == 8 &&
              offsetof(WGPUBufferMapCallbackInfo, callback) == 16 &&
              offsetof(WGPUBufferMapCallbackInfo, userdata1) == 24 &&
              offsetof(WGPUBufferMapCallbackInfo, userdata2) == 32);
static_assert(sizeof(WGPUColor) == 32 && alignof(WGPUColor) == 8);
static_assert(offsetof(WGPUColor, r) == 0 && offsetof(WGPUColor, g) == 8 &&
              offsetof(WGPUColor, b) == 16 && offsetof(WGPUColor, a) == 24);
static_assert(sizeof(WGPUColorTargetState) == 32 && alignof(WGPUColorTargetState) == 8);
static_assert(offsetof(WGPUColorTargetState, nextInChain) == 0 &&
              offsetof(WGPUColorTargetState, format) == 8 &&
              offsetof(WGPUColorTargetState, blend) == 16 &&
              offsetof(WGPUColorTargetState, writeMask) == 24);
static_assert(sizeof(WGPUCommandBufferDescriptor) == 24 &&
              alignof(WGPUCommandBufferDescriptor) == 8);
static_assert(offsetof(WGPUCommandBufferDescriptor, nextInChain) == 0 &&
              offsetof(WGPUCommandBufferDescriptor, label) == 8);
static_assert(sizeof(WGPUCommandEncoderDescriptor) == 24 &&
              alignof(WGPUCommandEncoderDescriptor) == 8);
static_assert(offsetof(WGPUCommandEncoderDescriptor, nextInChain) == 0 &&
              offsetof(WGPUCommandEncoderDescriptor, label) == 8);
static_assert(sizeof(WGPUCompilationInfo) == 24 && alignof(WGPUCompilationInfo) == 8);
static_assert(offsetof(WGPUCompilationInfo, nextInChain) == 0 &&
              offsetof(WGPUCompilationInfo, messageCount) == 8 &&
              offsetof(WGPUCompilationInfo, messages) == 16);
static_assert(sizeof(WGPUCompilationInfoCallbackInfo) == 40 &&
              alignof(WGPUCompilationInfoCallbackInfo) == 8);
static_assert(offsetof(WGPUCompilationInfoCallbackInfo, nextInChain) == 0 &&
              offsetof(WGPUCompilationInfoCallbackInfo, mode) == 8 &&
              offsetof(WGPUCompilationInfoCallbackInfo, callback) == 16 &&
              offsetof(WGPUCompilationInfoCallbackInfo, userdata1) == 24 &&
              offsetof(WGPUCompilationInfoCallbackInfo, userdata2) == 32);
static_assert(sizeof(WGPUCompilationMessage) == 64 && alignof(WGPUCompilationMessage) == 8);
static_assert(offsetof(WGPUCompilationMessage, nextInChain) == 0 &&
              offsetof(WGPUCompilationMessage, message) == 8 &&
              offsetof(WGPUCompilationMessage, type) == 24 &&
              offsetof(WGPUCompilationMessage, lineNum) == 32 &&
              offsetof(WGPUCompilationMessage, linePos) == 40 &&
              offsetof(WGPUCompilationMessage, offset) == 48 &&
              offsetof(WGPUCompilationMessage, length) == 56);
static_assert(sizeof(WGPUComputePassDescriptor) == 32 && alignof(WGPUComputePassDescriptor) == 8);
static_assert(offsetof(WGPUComputePassDescriptor, nextInChain) == 0 &&
              offsetof(WGPUComputePassDescriptor, label) == 8 &&
              offsetof(WGPUComputePassDescriptor, timestampWrites) == 24);
static_assert(sizeof(WGPUComputeState) == 48 && alignof(WGPUComputeState) == 8);
static_assert(offsetof(WGPUComputeState, nextInChain) == 0 &&
              offsetof(WGPUComputeState, module) == 8 &&
              offsetof(WGPUComputeState, entryPoint) == 16 &&
              offsetof(WGPUComputeState, constantCount) == 32 &&
              offsetof(WGPUComputeState, constants) == 40);
static_assert(sizeof(WGPUComputePipelineDescriptor) == 80 &&
              alignof(WGPUComputePipelineDescriptor) == 8);
static_assert(offsetof(WGPUComputePipelineDescriptor, nextInChain) == 0 &&
              offsetof(WGPUComputePipelineDescriptor, label) == 8 &&
              offsetof(WGPUComputePipelineDescriptor, layout) == 24 &&
              offsetof(WGPUComputePipelineDescriptor, compute) == 32);
static_assert(sizeof(WGPUConstantEntry) == 32 && alignof(WGPUConstantEntry) == 8);
static_assert(offsetof(WGPUConstantEntry, nextInChain) == 0 &&
              offsetof(WGPUConstantEntry, key) == 8 && offsetof(WGPUConstantEntry, value) == 24);
static_assert(sizeof(WGPUStencilFaceState) == 16 && alignof(WGPUStencilFaceState) == 4);
static_assert(offsetof(WGPUStencilFaceState, compare) == 0 &&
              offsetof(WGPUStencilFaceState, failOp) == 4 &&
              offsetof(WGPUStencilFaceState, depthFailOp) == 8 &&
              offsetof(WGPUStencilFaceState, passOp) == 12);
static_assert(sizeof(WGPUDepthStencilState) == 72 && alignof(WGPUDepthStencilState) == 8);
static_assert(offsetof(WGPUDepthStencilState, nextInChain) == 0 &&
              offsetof(WGPUDepthStencilState, format) == 8 &&
              offsetof(WGPUDepthStencilState, depthWriteEnabled) == 12 &&
              offsetof(WGPUDepthStencilState, depthCompare) == 16 &&
              offsetof(WGPUDepthStencilState, stencilFront) == 20 &&
              offsetof(WGPUDepthStencilState, stencilBack) == 36 &&
              offsetof(WGPUDepthStencilState, stencilReadMask) == 52 &&
              offsetof(WGPUDepthStencilState, stencilWriteMask) == 56 &&
              offsetof(WGPUDepthStencilState, depthBias) == 60 &&
              offsetof(WGPUDepthStencilState, depthBiasSlopeScale) == 64 &&
              offsetof(WGPUDepthStencilState, depthBiasClamp) == 68);
static_assert(sizeof(WGPUQueueDescriptor) == 24 && alignof(WGPUQueueDescriptor) == 8);
static_assert(offsetof(WGPUQueueDescriptor, nextInChain) == 0 &&
              offsetof(WGPUQueueDescriptor, label) == 8);
static_assert(sizeof(WGPUDeviceLostCallbackInfo) == 40 && alignof(WGPUDeviceLostCallbackInfo) == 8);
static_assert(offsetof(WGPUDeviceLostCallbackInfo, nextInChain) == 0 &&
              offsetof(WGPUDeviceLostCallbackInfo, mode) == 8 &&
              offsetof(WGPUDeviceLostCallbackInfo, callback) == 16 &&
              offsetof(WGPUDeviceLostCallbackInfo, userdata1) == 24 &&
              offsetof(WGPUDeviceLostCallbackInfo, userdata2) == 32);
static_assert(sizeof(WGPUUncapturedErrorCallbackInfo) == 32 &&
              alignof(WGPUUncapturedErrorCallbackInfo) == 8);
static_assert(offsetof(WGPUUncapturedErrorCallbackInfo, nextInChain) == 0 &&
              offsetof(WGPUUncapturedErrorCallbackInfo, callback) == 8 &&
              offsetof(WGPUUncapturedErrorCallbackInfo, userdata1) == 16 &&
              offsetof(WGPUUncapturedErrorCallbackInfo, userdata2) == 24);
static_assert(sizeof(WGPUDeviceDescriptor) == 144 && alignof(WGPUDeviceDescriptor) == 8);
static_assert(offsetof(WGPUDeviceDescriptor, nextInChain) == 0 &&
              offsetof(WGPUDeviceDescriptor, label) == 8 &&
              offsetof(WGPUDeviceDescriptor, requiredFeatureCount) == 24 &&
              offsetof(WGPUDeviceDescriptor, requiredFeatures) == 32 &&
              offsetof(WGPUDeviceDescriptor, requiredLimits) == 40 &&
              offsetof(WGPUDeviceDescriptor, defaultQueue) == 48 &&
              offsetof(WGPUDeviceDescriptor, deviceLostCallbackInfo) == 72 &&
              offsetof(WGPUDeviceDescriptor, uncapturedErrorCallbackInfo) == 112);
static_assert(sizeof(WGPUExtent3D) == 12 && alignof(WGPUExtent3D) == 4);
static_assert(offsetof(WGPUExtent3D, width) == 0 && offsetof(WGPUExtent3D, height) == 4 &&
              offsetof(WGPUExtent3D, depthOrArrayLayers) == 8);
static_assert(sizeof(WGPUFragmentState) == 64 && alignof(WGPUFragmentState) == 8);
static_assert(offsetof(WGPUFragmentState, nextInChain) == 0 &&
              offsetof(WGPUFragmentState, module) == 8 &&
              offsetof(WGPUFragmentState, entryPoint) == 16 &&
              offsetof(WGPUFragmentState, constantCount) == 32 &&
              offsetof(WGPUFragmentState, constants) == 40 &&
              offsetof(WGPUFragmentState, targetCount) == 48 &&
              offsetof(WGPUFragmentState, targets) == 56);
static_assert(sizeof(WGPUFuture) == 8 && alignof(WGPUFuture) == 8);
static_assert(offsetof(WGPUFuture, id) == 0);
static_assert(sizeof(WGPUInstanceDescriptor) == 32 && alignof(WGPUInstanceDescriptor) == 8);
static_assert(offsetof(WGPUInstanceDescriptor, nextInChain) == 0 &&
              offsetof(WGPUInstanceDescriptor, requiredFeatureCount) == 8 &&
              offsetof(WGPUInstanceDescriptor, requiredFeatures) == 16 &&
              offsetof(WGPUInstanceDescriptor, requiredLimits) == 24);
static_assert(sizeof(WGPULimits) == 152 && alignof(WGPULimits) == 8);
static_assert(offsetof(WGPULimits, nextInChain) == 0 &&
              offsetof(WGPULimits, maxTextureDimension1D) == 8 &&
              offsetof(WGPULimits, maxTextureDimension2D) == 12 &&
              offsetof(WGPULimits, maxTextureDimension3D) == 16 &&
              offsetof(WGPULimits, maxTextureArrayLayers) == 20 &&
              offsetof(WGPULimits, maxBindGroups) == 24 &&
              offsetof(WGPULimits, maxBindGroupsPlusVertexBuffers) == 28 &&
              offsetof(WGPULimits, maxBindingsPerBindGroup) == 32 &&
              offsetof(WGPULimits, maxDynamicUniformBuffersPerPipelineLayout) == 36 &&
              offsetof(WGPULimits, maxDynamicStorageBuffersPerPipelineLayout) == 40 &&
              offsetof(WGPULimits, maxSampledTexturesPerShaderStage) == 44 &&
              offsetof(WGPULimits, maxSamplersPerShaderStage) == 48 &&
              offsetof(WGPULimits, maxStorageBuffersPerShaderStage) == 52 &&
              offsetof(WGPULimits, maxStorageTexturesPerShaderStage) == 56 &&
              offsetof(WGPULimits, maxUniformBuffersPerShaderStage) == 60 &&
              offsetof(WGPULimits, maxUniformBufferBindingSize) == 64 &&
              offsetof(WGPULimits, maxStorageBufferBindingSize) == 72 &&
              offsetof(WGPULimits, minUniformBufferOffsetAlignment) == 80 &&
              offsetof(WGPULimits, minStorageBufferOffsetAlignment) == 84 &&
              offsetof(WGPULimits, maxVertexBuffers) == 88 &&
              offsetof(WGPULimits, maxBufferSize) == 96 &&
              offsetof(WGPULimits, maxVertexAttributes) == 104 &&
              offsetof(WGPULimits, maxVertexBufferArrayStride) == 108 &&
              offsetof(WGPULimits, maxInterStageShaderVariables) == 112 &&
              offsetof(WGPULimits, maxColorAttachments) == 116 &&
              offsetof(WGPULimits, maxColorAttachmentBytesPerSample) == 120 &&
              offsetof(WGPULimits, maxComputeWorkgroupStorageSize) == 124 &&
              offsetof(WGPULimits, maxComputeInvocationsPerWorkgroup) == 128 &&
              offsetof(WGPULimits, maxComputeWorkgroupSizeX) == 132 &&
              offsetof(WGPULimits, maxComputeWorkgroupSizeY) == 136 &&
              offsetof(WGPULimits, maxComputeWorkgroupSizeZ) == 140 &&
              offsetof(WGPULimits, maxComputeWorkgroupsPerDimension) == 144 &&
              offsetof(WGPULimits, maxImmediateSize) == 148);
static_assert(sizeof(WGPUMultisampleState) == 24 && alignof(WGPUMultisampleState) == 8);
static_assert(offsetof(WGPUMultisampleState, nextInChain) == 0 &&
              offsetof(WGPUMultisampleState, count) == 8 &&
              offsetof(WGPUMultisampleState, mask) == 12 &&
              offsetof(WGPUMultisampleState, alphaToCoverageEnabled) == 16);
static_assert(sizeof(WGPUOrigin3D) == 12 && alignof(WGPUOrigin3D) == 4);
static_assert(offsetof(WGPUOrigin3D, x) == 0 && offsetof(WGPUOrigin3D, y) == 4 &&
              offsetof(WGPUOrigin3D, z) == 8);
static_assert(sizeof(WGPUPipelineLayoutDescriptor) == 48 &&
              alignof(WGPUPipelineLayoutDescriptor) == 8);
static_assert(offsetof(WGPUPipelineLayoutDescriptor, nextInChain) == 0 &&
              offsetof(WGPUPipelineLayoutDescriptor, label) == 8 &&
              offsetof(WGPUPipelineLayoutDescriptor, bindGroupLayoutCount) == 24 &&
              offsetof(WGPUPipelineLayoutDescriptor, bindGroupLayouts) == 32 &&
              offsetof(WGPUPipelineLayoutDescriptor, immediateSize) == 40);
static_assert(sizeof(WGPUPopErrorScopeCallbackInfo) == 40 &&
              alignof(WGPUPopErrorScopeCallbackInfo) == 8);
static_assert(offsetof(WGPUPopErrorScopeCallbackInfo, nextInChain) == 0 &&
              offsetof(WGPUPopErrorScopeCallbackInfo, mode) == 8 &&
              offsetof(WGPUPopErrorScopeCallbackInfo, callback) == 16 &&
              offsetof(WGPUPopErrorScopeCallbackInfo, userdata1) == 24 &&
              offsetof(WGPUPopErrorScopeCallbackInfo, userdata2) == 32);
static_assert(sizeof(WGPUPrimitiveState) == 32 && alignof(WGPUPrimitiveState) == 8);
static_assert(offsetof(WGPUPrimitiveState, nextInChain) == 0 &&
              offsetof(WGPUPrimitiveState, topology) == 8 &&
              offsetof(WGPUPrimitiveState, stripIndexFormat) == 12 &&
              offsetof(WGPUPrimitiveState, frontFace) == 16 &&
              offsetof(WGPUPrimitiveState, cullMode) == 20 &&
              offsetof(WGPUPrimitiveState, unclippedDepth) == 24);
static_assert(sizeof(WGPUQueueWorkDoneCallbackInfo) == 40 &&
              alignof(WGPUQueueWorkDoneCallbackInfo) == 8);
static_assert(offsetof(WGPUQueueWorkDoneCallbackInfo, nextInChain) == 0 &&
              offsetof(WGPUQueueWorkDoneCallbackInfo, mode) == 8 &&
              offsetof(WGPUQueueWorkDoneCallbackInfo, callback) == 16 &&
              offsetof(WGPUQueueWorkDoneCallbackInfo, userdata1) == 24 &&
              offsetof(WGPUQueueWorkDoneCallbackInfo, userdata2) == 32);
static_assert(sizeof(WGPURenderPassColorAttachment) == 72 &&
              alignof(WGPURenderPassColorAttachment) == 8);
static_assert(offsetof(WGPURenderPassColorAttachment, nextInChain) == 0 &&
              offsetof(WGPURenderPassColorAttachment, view) == 8 &&
              offsetof(WGPURenderPassColorAttachment, depthSlice) == 16 &&
              offsetof(WGPURenderPassColorAttachment, resolveTarget) == 24 &&
              offsetof(WGPURenderPassColorAttachment, loadOp) == 32 &&
              offsetof(WGPURenderPassColorAttachment, storeOp) == 36 &&
              offsetof(WGPURenderPassColorAttachment, clearValue) == 40);
static_assert(sizeof(WGPURenderPassDepthStencilAttachment) == 48 &&
              alignof(WGPURenderPassDepthStencilAttachment) == 8);
static_assert(offsetof(WGPURenderPassDepthStencilAttachment, nextInChain) == 0 &&
              offsetof(WGPURenderPassDepthStencilAttachment, view) == 8 &&
              offsetof(WGPURenderPassDepthStencilAttachment, depthLoadOp) == 16 &&
              offsetof(WGPURenderPassDepthStencilAttachment, depthStoreOp) == 20 &&
              offsetof(WGPURenderPassDepthStencilAttachment, depthClearValue) == 24 &&
              offsetof(WGPURenderPassDepthStencilAttachment, depthReadOnly) == 28 &&
              offsetof(WGPURenderPassDepthStencilAttachment, stencilLoadOp) == 32 &&
              offsetof(WGPURenderPassDepthStencilAttachment, stencilStoreOp) == 36 &&
              offsetof(WGPURenderPassDepthStencilAttachment, stencilClearValue) == 40 &&
              offsetof(WGPURenderPassDepthStencilAttachment, stencilReadOnly) == 44);
static_assert(sizeof(WGPURenderPassDescriptor) == 64 && alignof(WGPURenderPassDescriptor) == 8);
static_assert(offsetof(WGPURenderPassDescriptor, nextInChain) == 0 &&
              offsetof(WGPURenderPassDescriptor, label) == 8 &&
              offsetof(WGPURenderPassDescriptor, colorAttachmentCount) == 24 &&
              offsetof(WGPURenderPassDescriptor, colorAttachments) == 32 &&
              offsetof(WGPURenderPassDescriptor, depthStencilAttachment) == 40 &&
              offsetof(WGPURenderPassDescriptor, occlusionQuerySet) == 48 &&
              offsetof(WGPURenderPassDescriptor, timestampWrites) == 56);
static_assert(sizeof(WGPUVertexState) == 64 && alignof(WGPUVertexState) == 8);
static_assert(offsetof(WGPUVertexState, nextInChain) == 0 &&
              offsetof(WGPUVertexState, module) == 8 &&
              offsetof(WGPUVertexState, entryPoint) == 16 &&
              offsetof(WGPUVertexState, constantCount) == 32 &&
              offsetof(WGPUVertexState, constants) == 40 &&
              offsetof(WGPUVertexState, bufferCount) == 48 &&
              offsetof(WGPUVertexState, buffers) == 56);
static_assert(sizeof(WGPURenderPipelineDescriptor) == 168 &&
              alignof(WGPURenderPipelineDescriptor) == 8);
static_assert(offsetof(WGPURenderPipelineDescriptor, nextInChain) == 0 &&
              offsetof(WGPURenderPipelineDescriptor, label) == 8 &&
              offsetof(WGPURenderPipelineDescriptor, layout) == 24 &&
              offsetof(WGPURenderPipelineDescriptor, vertex) == 32 &&
              offsetof(WGPURenderPipelineDescriptor, primitive) == 96 &&
              offsetof(WGPURenderPipelineDescriptor, depthStencil) == 128 &&
              offsetof(WGPURenderPipelineDescriptor, multisample) == 136 &&
              offsetof(WGPURenderPipelineDescriptor, fragment) == 160);
static_assert(sizeof(WGPURequestAdapterCallbackInfo) == 40 &&
              alignof(WGPURequestAdapterCallbackInfo) == 8);
static_assert(offsetof(WGPURequestAdapterCallbackInfo, nextInChain) == 0 &&
              offsetof(WGPURequestAdapterCallbackInfo, mode) == 8 &&
              offsetof(WGPURequestAdapterCallbackInfo, callback) == 16 &&
              offsetof(WGPURequestAdapterCallbackInfo, userdata1) == 24 &&
              offsetof(WGPURequestAdapterCallbackInfo, userdata2) == 32);
static_assert(sizeof(WGPURequestAdapterOptions) == 32 && alignof(WGPURequestAdapterOptions) == 8);
static_assert(offsetof(WGPURequestAdapterOptions, nextInChain) == 0 &&
              offsetof(WGPURequestAdapterOptions, featureLevel) == 8 &&
              offsetof(WGPURequestAdapterOptions, powerPreference) == 12 &&
              offsetof(WGPURequestAdapterOptions, forceFallbackAdapter) == 16 &&
              offsetof(WGPURequestAdapterOptions, backendType) == 20 &&
              offsetof(WGPURequestAdapterOptions, compatibleSurface) == 24);
static_assert(sizeof(WGPURequestDeviceCallbackInfo) == 40 &&
              alignof(WGPURequestDeviceCallbackInfo) == 8);
static_assert(offsetof(WGPURequestDeviceCallbackInfo, nextInChain) == 0 &&
              offsetof(WGPURequestDeviceCallbackInfo, mode) == 8 &&
              offsetof(WGPURequestDeviceCallbackInfo, callback) == 16 &&
              offsetof(WGPURequestDeviceCallbackInfo, userdata1) == 24 &&
              offsetof(WGPURequestDeviceCallbackInfo, userdata2) == 32);
static_assert(sizeof(WGPUSamplerDescriptor) == 64 && alignof(WGPUSamplerDescriptor) == 8);
static_assert(offsetof(WGPUSamplerDescriptor, nextInChain) == 0 &&
              offsetof(WGPUSamplerDescriptor, label) == 8 &&
              offsetof(WGPUSamplerDescriptor, addressModeU) == 24 &&
              offsetof(WGPUSamplerDescriptor, addressModeV) == 28 &&
              offsetof(WGPUSamplerDescriptor, addressModeW) == 32 &&
              offsetof(WGPUSamplerDescriptor, magFilter) == 36 &&
              offsetof(WGPUSamplerDescriptor, minFilter) == 40 &&
              offsetof(WGPUSamplerDescriptor, mipmapFilter) == 44 &&
              offsetof(WGPUSamplerDescriptor, lodMinClamp) == 48 &&
              offsetof(WGPUSamplerDescriptor, lodMaxClamp) == 52 &&
              offsetof(WGPUSamplerDescriptor, compare) == 56 &&
              offsetof(WGPUSamplerDescriptor, maxAnisotropy) == 60);
static_assert(sizeof(WGPUShaderModuleDescriptor) == 24 && alignof(WGPUShaderModuleDescriptor) == 8);
static_assert(offsetof(WGPUShaderModuleDescriptor, nextInChain) == 0 &&
              offsetof(WGPUShaderModuleDescriptor, label) == 8);
static_assert(sizeof(WGPUShaderSourceWGSL) == 32 && alignof(WGPUShaderSourceWGSL) == 8);
static_assert(offsetof(WGPUShaderSourceWGSL, chain) == 0 &&
              offsetof(WGPUShaderSourceWGSL, code) == 16);
static_assert(sizeof(WGPUSupportedFeatures) == 16 && alignof(WGPUSupportedFeatures) == 8);
static_assert(offsetof(WGPUSupportedFeatures, featureCount) == 0 &&
              offsetof(WGPUSupportedFeatures, features) == 8);
static_assert(sizeof(WGPUSurfaceCapabilities) == 64 && alignof(WGPUSurfaceCapabilities) == 8);
static_assert(offsetof(WGPUSurfaceCapabilities, nextInChain) == 0 &&
              offsetof(WGPUSurfaceCapabilities, usages) == 8 &&
              offsetof(WGPUSurfaceCapabilities, formatCount) == 16 &&
              offsetof(WGPUSurfaceCapabilities, formats) == 24 &&
              offsetof(WGPUSurfaceCapabilities, presentModeCount) == 32 &&
              offsetof(WGPUSurfaceCapabilities, presentModes) == 40 &&
              offsetof(WGPUSurfaceCapabilities, alphaModeCount) == 48 &&
              offsetof(WGPUSurfaceCapabilities, alphaModes) == 56);
static_assert(sizeof(WGPUSurfaceConfiguration) == 64 && alignof(WGPUSurfaceConfiguration) == 8);
static_assert(offsetof(WGPUSurfaceConfiguration, nextInChain) == 0 &&
              offsetof(WGPUSurfaceConfiguration, device) == 8 &&
              offsetof(WGPUSurfaceConfiguration, format) == 16 &&
              offsetof(WGPUSurfaceConfiguration, usage) == 24 &&
              offsetof(WGPUSurfaceConfiguration, width) == 32 &&
              offsetof(WGPUSurfaceConfiguration, height) == 36 &&
              offsetof(WGPUSurfaceConfiguration, viewFormatCount) == 40 &&
              offsetof(WGPUSurfaceConfiguration, viewFormats) == 48 &&
              offsetof(WGPUSurfaceConfiguration, alphaMode) == 56 &&
              offsetof(WGPUSurfaceConfiguration, presentMode) == 60);
static_assert(sizeof(WGPUSurfaceDescriptor) == 24 && alignof(WGPUSurfaceDescriptor) == 8);
static_assert(offsetof(WGPUSurfaceDescriptor, nextInChain) == 0 &&
              offsetof(WGPUSurfaceDescriptor, label) == 8);
static_assert(sizeof(WGPUSurfaceSourceWaylandSurface) == 32 &&
              alignof(WGPUSurfaceSourceWaylandSurface) == 8);
static_assert(offsetof(WGPUSurfaceSourceWaylandSurface, chain) == 0 &&
              offsetof(WGPUSurfaceSourceWaylandSurface, display) == 16 &&
              offsetof(WGPUSurfaceSourceWaylandSurface, surface) == 24);
static_assert(sizeof(WGPUSurfaceSourceXCBWindow) == 32 && alignof(WGPUSurfaceSourceXCBWindow) == 8);
static_assert(offsetof(WGPUSurfaceSourceXCBWindow, chain) == 0 &&
              offsetof(WGPUSurfaceSourceXCBWindow, connection) == 16 &&
              offsetof(WGPUSurfaceSourceXCBWindow, window) == 24);
static_assert(sizeof(WGPUSurfaceSourceXlibWindow) == 32 &&
              alignof(WGPUSurfaceSourceXlibWindow) == 8);
static_assert(offsetof(WGPUSurfaceSourceXlibWindow, chain) == 0 &&
              offsetof(WGPUSurfaceSourceXlibWindow, display) == 16 &&
              offsetof(WGPUSurfaceSourceXlibWindow, window) == 24);
static_assert(sizeof(WGPUSurfaceTexture) == 24 && alignof(WGPUSurfaceTexture) == 8);
static_assert(offsetof(WGPUSurfaceTexture, nextInChain) == 0 &&
              offsetof(WGPUSurfaceTexture, texture) == 8 &&
              offsetof(WGPUSurfaceTexture, status) == 16);
static_assert(sizeof(WGPUTexelCopyBufferLayout) == 16 && alignof(WGPUTexelCopyBufferLayout) == 8);
static_assert(offsetof(WGPUTexelCopyBufferLayout, offset) == 0 &&
              offsetof(WGPUTexelCopyBufferLayout, bytesPerRow) == 8 &&
              offsetof(WGPUTexelCopyBufferLayout, rowsPerImage) == 12);
static_assert(sizeof(WGPUTexelCopyBufferInfo) == 24 && alignof(WGPUTexelCopyBufferInfo) == 8);
static_assert(offsetof(WGPUTexelCopyBufferInfo, layout) == 0 &&
              offsetof(WGPUTexelCopyBufferInfo, buffer) == 16);
static_assert(sizeof(WGPUTexelCopyTextureInfo) == 32 && alignof(WGPUTexelCopyTextureInfo) == 8);
static_assert(offsetof(WGPUTexelCopyTextureInfo, texture) == 0 &&
              offsetof(WGPUTexelCopyTextureInfo, mipLevel) == 8 &&
              offsetof(WGPUTexelCopyTextureInfo, origin) == 12 &&
              offsetof(WGPUTexelCopyTextureInfo, aspect) == 24);
static_assert(sizeof(WGPUTextureDescriptor) == 80 && alignof(WGPUTextureDescriptor) == 8);
static_assert(offsetof(WGPUTextureDescriptor, nextInChain) == 0 &&
              offsetof(WGPUTextureDescriptor, label) == 8 &&
              offsetof(WGPUTextureDescriptor, usage) == 24 &&
              offsetof(WGPUTextureDescriptor, dimension) == 32 &&
              offsetof(WGPUTextureDescriptor, size) == 36 &&
              offsetof(WGPUTextureDescriptor, format) == 48 &&
              offsetof(WGPUTextureDescriptor, mipLevelCount) == 52 &&
              offsetof(WGPUTextureDescriptor, sampleCount) == 56 &&
              offsetof(WGPUTextureDescriptor, viewFormatCount) == 64 &&
              offsetof(WGPUTextureDescriptor, viewFormats) == 72);
static_assert(sizeof(WGPUTextureViewDescriptor) == 64 && alignof(WGPUTextureViewDescriptor) == 8);
static_assert(offsetof(WGPUTextureViewDescriptor, nextInChain) == 0 &&
              offsetof(WGPUTextureViewDescriptor, label) == 8 &&
              offsetof(WGPUTextureViewDescriptor, format) == 24 &&
              offsetof(WGPUTextureViewDescriptor, dimension) == 28 &&
              offsetof(WGPUTextureViewDescriptor, baseMipLevel) == 32 &&
              offsetof(WGPUTextureViewDescriptor, mipLevelCount) == 36 &&
              offsetof(WGPUTextureViewDescriptor, baseArrayLayer) == 40 &&
              offsetof(WGPUTextureViewDescriptor, arrayLayerCount) == 44 &&
              offsetof(WGPUTextureViewDescriptor, aspect) == 48 &&
              offsetof(WGPUTextureViewDescriptor, usage) == 56);
static_assert(sizeof(WGPUVertexAttribute) == 32 && alignof(WGPUVertexAttribute) == 8);
static_assert(offsetof(WGPUVertexAttribute, nextInChain) == 0 &&
              offsetof(WGPUVertexAttribute, format) == 8 &&
              offsetof(WGPUVertexAttribute, offset) == 16 &&
              offsetof(WGPUVertexAttribute, shaderLocation) == 24);
static_assert(sizeof(WGPUVertexBufferLayout) == 40 && alignof(WGPUVertexBufferLayout) == 8);
static_assert(offsetof(WGPUVertexBufferLayout, nextInChain) == 0 &&
              offsetof(WGPUVertexBufferLayout, stepMode) == 8 &&
              offsetof(WGPUVertexBufferLayout, arrayStride) == 16 &&
              offsetof(WGPUVertexBufferLayout, attributeCount) == 24 &&
              offsetof(WGPUVertexBufferLayout, attributes) == 32);
static_assert(sizeof(WGPUFutureWaitInfo) == 16 && alignof(WGPUFutureWaitInfo) == 8);
static_assert(offsetof(WGPUFutureWaitInfo, future) == 0 &&
              offsetof(WGPUFutureWaitInfo, completed) == 8);
static_assert(sizeof(WGPUInstanceLimits) == 16 && alignof(WGPUInstanceLimits) == 8);
static_assert(offsetof(WGPUInstanceLimits, nextInChain) == 0 &&
              offsetof(WGPUInstanceLimits, timedWaitAnyMaxCount) == 8);
// Only the size is checked: the 16-byte chain and four 4-byte limits make 32.
static_assert(sizeof(WGPUCompatibilityModeLimits) == 32);
// The offset of nextInChain goes unchecked, being the first member and so at 0.
static_assert(sizeof(WGPULoggingCallbackInfo) == 32 && alignof(WGPULoggingCallbackInfo) == 8);
static_assert(offsetof(WGPULoggingCallbackInfo, callback) == 8 &&
              offsetof(WGPULoggingCallbackInfo, userdata1) == 16 &&
              offsetof(WGPULoggingCallbackInfo, userdata2) == 24);
// The sType check ties the flat layout to the header's, at 8, which chain() relies on; 72 is the
// logging info's start at 40 plus its 32 bytes.
static_assert(sizeof(WGPUDawnInstanceDescriptor) == 72 && alignof(WGPUDawnInstanceDescriptor) == 8);
static_assert(offsetof(WGPUDawnInstanceDescriptor, sType) == offsetof(WGPUChainedStruct, sType) &&
              offsetof(WGPUDawnInstanceDescriptor, additionalRuntimeSearchPathsCount) == 12 &&
              offsetof(WGPUDawnInstanceDescriptor, additionalRuntimeSearchPaths) == 16 &&
              offsetof(WGPUDawnInstanceDescriptor, platform) == 24 &&
              offsetof(WGPUDawnInstanceDescriptor, backendValidationLevel) == 32 &&
              offsetof(WGPUDawnInstanceDescriptor, beginCaptureOnStartup) == 36 &&
              offsetof(WGPUDawnInstanceDescriptor, loggingCallbackInfo) == 40);
// Enumerations take 4 bytes as in C and flag sets 8, and WGPUBool is 4 bytes, not the 1 of bool.
static_assert(sizeof(WGPUBool) == 4 && sizeof(WGPUTextureFormat) == 4 &&
              sizeof(WGPUBufferUsage) == 8);
// Spot checks of the format numbering at the start, middle and depth part of the list.
static_assert(static_cast<uint32_t>(WGPUTextureFormat::RGBA8Unorm) == 0x12 &&
              static_cast<uint32_t>(WGPUTextureFormat::BGRA8Unorm) == 0x17 &&
              static_cast<uint32_t>(WGPUTextureFormat::Depth32Float) == 0x2A);

#pragma pop_macro("False")
#pragma pop_macro("True")
#pragma pop_macro("Always")
#pragma pop_macro("Success")
#pragma pop_macro("None")
