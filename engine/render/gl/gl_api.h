// gl_api.h - the OpenGL ES 3.0 entry points the renderer uses, loaded at init.
//
// The renderer calls GL only through one GlApi table, filled from a getProc
// callback (SDL_GL_GetProcAddress on the desktop). Nothing links against a GL
// library and no SDL header is needed here. In the browser build the table can
// be filled from the WebGL 2 symbols directly (pass a null getProc).
//
// Only ES 3.0 calls that WebGL 2 also has belong in the list below.
#pragma once

#ifndef GL_GLES_PROTOTYPES
#ifdef __EMSCRIPTEN__
#define GL_GLES_PROTOTYPES 1
#else
#define GL_GLES_PROTOTYPES 0
#endif
#endif
#include <GLES3/gl3.h>

#include <string>

namespace era {

using GlGetProc = void* (*)(const char* name);

#define ERA_GL_FUNCTIONS(X)                                                        \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                       \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                         \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                             \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                   \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                 \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                           \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                   \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                               \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                                   \
    X(PFNGLBUFFERDATAPROC, BufferData)                                             \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                       \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                     \
    X(PFNGLCLEARPROC, Clear)                                                       \
    X(PFNGLCOLORMASKPROC, ColorMask)                                               \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                             \
    X(PFNGLCLEARDEPTHFPROC, ClearDepthf)                                           \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                       \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                       \
    X(PFNGLCREATESHADERPROC, CreateShader)                                         \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                       \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                             \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                       \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                           \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                         \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                     \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                             \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                               \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                               \
    X(PFNGLDISABLEPROC, Disable)                                                   \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                                         \
    X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced)                       \
    X(PFNGLENABLEPROC, Enable)                                                     \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                   \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                   \
    X(PFNGLFRONTFACEPROC, FrontFace)                                               \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                             \
    X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                                     \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                   \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                 \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                           \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                   \
    X(PFNGLGETERRORPROC, GetError)                                                 \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                           \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                               \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                         \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                 \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                           \
    X(PFNGLGETSTRINGPROC, GetString)                                               \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                             \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                           \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                           \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                             \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                             \
    X(PFNGLRELEASESHADERCOMPILERPROC, ReleaseShaderCompiler)                       \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                           \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, RenderbufferStorageMultisample)     \
    X(PFNGLSCISSORPROC, Scissor)                                                   \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                         \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                             \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                       \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                               \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                               \
    X(PFNGLUNIFORM3FVPROC, Uniform3fv)                                             \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                             \
    X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)                                 \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                                 \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                             \
    X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                           \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                           \
    X(PFNGLVIEWPORTPROC, Viewport)

struct GlApi {
#define ERA_GL_MEMBER(type, name) type name = nullptr;
    ERA_GL_FUNCTIONS(ERA_GL_MEMBER)
#undef ERA_GL_MEMBER

    // Fills every entry. Returns false naming the first function that is missing.
    bool load(GlGetProc getProc, std::string& error);
};

}  // namespace era
