// Reads an OBJ model and its material library from one input: the bytes
// before the first zero byte are the OBJ file, the rest is "lib.mtl" beside
// it. The model is then prepared as the model library prepares it, tested
// against a segment and written back.
#include "ErrorsManager.h"
#include "Glm.h"
#include "ObjModel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

std::string folder;

// No device here: material textures are never loaded.
Sprite* noTexture(char const*)
{
    return nullptr;
}

void noRelease(Sprite*) {}

void removeFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void writeBytes(std::string const& path, char const* data, size_t size)
{
    FILE* const file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char name[] = "/tmp/fuzz_obj.XXXXXX";
    if (mkdtemp(name) == nullptr)
        std::abort();
    folder = std::string(name) + "/";
    std::atexit(removeFolder);
    glmSetTextureFunctions(noTexture, noRelease);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    char const* const bytes = reinterpret_cast<char const*>(data);
    void const* const zero = std::memchr(bytes, 0, size);
    size_t const objSize = zero ? static_cast<size_t>(static_cast<char const*>(zero) - bytes) : size;
    writeBytes(folder + "model.obj", bytes, objSize);
    size_t const mtlStart = zero ? objSize + 1 : size;
    writeBytes(folder + "lib.mtl", bytes + mtlStart, size - mtlStart);

    GLMmodel* model = nullptr;
    try {
        model = glmReadOBJ((folder + "model.obj").c_str());
    } catch (Errors::FatalError const&) {
        return 0;
    }
    glmScale(model, 0.3f);
    glmFacetNormals(model);
    glmVertexNormals(model, 90.0f);
    glmWeld(model, 0.5f);
    Float3 hit;
    ObjModel::isThereMeshIntersection(*model, Float3(0, 5, 0), Float3(0, -5, 0), hit);
    try {
        glmWriteOBJ(model, (folder + "out.obj").c_str(),
                    GLM_SMOOTH | GLM_TEXTURE | GLM_MATERIAL);
    } catch (Errors::FatalError const&) {
    }
    glmDelete(model);
    return 0;
}
