// Every shipped shader compiles in both stages in both forms the renderer
// makes of it, GLSL ES 3.00 (phones, the browser) and GLSL 3.30 core (a
// desktop GL context), checked with the reference compiler
// (glslangValidator): headless runs never compile them, so without this a
// broken shader would pass every other test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/render.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The compiler's complaints about both stages of `d` in one form; empty
// when they compile.
std::string glsl_errors(const shader_desc& d, bool es) {
    const fs::path dir = fs::temp_directory_path() / ("velmora_glsl_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string problems;
    for (const auto& [stage, ext] :
         {std::pair{shader_stage::vertex, "vert"}, {shader_stage::fragment, "frag"}}) {
        const fs::path file = dir / (std::string("stage.") + ext);
        std::ofstream(file, std::ios::binary) << shader_stage_source(d, stage, es);
        const std::string command = std::string(VELMORA_GLSLANG) + " " + file.string() + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return "cannot run " + command;
        std::string out;
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
        if (::pclose(pipe) != 0) problems += d.file + " (" + ext + (es ? ", es" : ", desktop") + "):\n" + out;
    }
    fs::remove_all(dir);
    return problems;
}

TEST(ShaderGlsl, ShippedShadersCompileAsGlslEs300AndDesktop330) {
    ASSERT_TRUE(std::string(VELMORA_GLSLANG).find('/') != std::string::npos)
        << "glslangValidator not found: scripts/install-deps installs glslang-tools";
    shader_registry shaders;
    const auto errors = shaders.load_directory(default_shader_dir());
    for (const auto& e : errors) ADD_FAILURE() << e;
    ASSERT_GE(shaders.all().size(), 5u);
    for (const auto& s : shaders.all()) {
        EXPECT_EQ(glsl_errors(s->desc(), true), "") << s->name();
        EXPECT_EQ(glsl_errors(s->desc(), false), "") << s->name();
    }
}

TEST(ShaderGlsl, ABrokenShaderIsCaught) {
    std::vector<std::string> errors;
    const auto d = parse_shader(
        "//@ name Test/Broken\n"
        "#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n"
        "#ifdef FRAGMENT\nout vec4 o;\nvoid main() { o = vec3(1.0); }\n#endif\n",
        "broken.glsl", errors);
    ASSERT_TRUE(d) << errors.front();
    for (const bool es : {true, false}) {
        const std::string problems = glsl_errors(*d, es);
        EXPECT_NE(problems.find("broken.glsl (frag"), std::string::npos) << problems;
        EXPECT_EQ(problems.find("(vert"), std::string::npos) << problems;
    }
}

}  // namespace
}  // namespace platform
