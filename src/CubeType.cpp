#include "CubeType.h"

#include "WorldFileIO.h"

std::string const CubeType::DIRECTORY_TEXTURES = "cube_textures/";
std::string const CubeType::DIRECTORY_SHADOWED_TEXTURES = "cube_shadowed_textures/";

CubeType::CubeType(std::string const& top, std::string const& bottom, std::string const& front,
                   std::string const& back, std::string const& left, std::string const& right,
                   bool const* repeat, bool collidable)
    : isUsed(false),
      isSelectedInEditor(false),
      textureFaceName{top, bottom, front, back, left, right},
      repeatTexture{repeat[0], repeat[1], repeat[2]},
      isCollidable(collidable)
{
}

CubeType::CubeType(FILE* file)
    : isUsed(false), isSelectedInEditor(false), repeatTexture{false, false, false}, isCollidable(false)
{
    for (int i = 0; i < 6; ++i) {
        int length;
        WorldFileIO::readInt(file, length);
        textureFaceName[i] = WorldFileIO::readString(file, length);
    }
    unsigned char flag;
    for (int i = 0; i < 3; ++i) {
        WorldFileIO::readByte(file, flag);
        repeatTexture[i] = flag != 0;
    }
    WorldFileIO::readByte(file, flag);
    isCollidable = flag != 0;
}

void CubeType::saveToFile(FILE* file) const
{
    for (int i = 0; i < 6; ++i)
        WorldFileIO::writeString(file, textureFaceName[i]);
    for (int i = 0; i < 3; ++i)
        WorldFileIO::writeByte(file, repeatTexture[i] ? 1 : 0);
    WorldFileIO::writeByte(file, isCollidable ? 1 : 0);
}

void CubeType::modifyCubeType(std::string const* names, bool const* repeat, bool collidable)
{
    for (int i = 0; i < 6; ++i)
        textureFaceName[i] = names[i];
    for (int i = 0; i < 3; ++i)
        repeatTexture[i] = repeat[i];
    isCollidable = collidable;
}

bool CubeType::getIsCollidable() const
{
    return isCollidable;
}

bool CubeType::isTextureNameAllowed(std::string const& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}
