/*
 * Owns the cube types as heap objects in a vector whose positions are the type ids, and publishes
 * itself through a global pointer set by the constructor. Texture release runs in three steps:
 * initUnused clears every isUsed flag, lookups during the frame set it again, and freeUnused then
 * drops the face sprites of the rest.
 */
#include "CubeTypeManager.h"

CubeTypeManager* cubeTypeManagerInstance = nullptr;

CubeTypeManager::CubeTypeManager()
{
    cubeTypeManagerInstance = this;
}

CubeTypeManager::~CubeTypeManager()
{
    removeAllCubeTypes();
    // Cleared only while it still points here, so a manager built later keeps the global.
    if (cubeTypeManagerInstance == this)
        cubeTypeManagerInstance = nullptr;
}

int CubeTypeManager::addCubeType(std::string const& top, std::string const& bottom,
                                 std::string const& front, std::string const& back,
                                 std::string const& left, std::string const& right,
                                 bool const* repeat, bool collidable)
{
    cubeTypes.push_back(new CubeType(top, bottom, front, back, left, right, repeat, collidable));
    // Ids follow insertion order: the first type added gets id 0.
    return static_cast<int>(cubeTypes.size()) - 1;
}

int CubeTypeManager::addCubeTypeFromFile(FILE* file)
{
    cubeTypes.push_back(new CubeType(file));
    return static_cast<int>(cubeTypes.size()) - 1;
}

CubeType* CubeTypeManager::getCubeType(unsigned long index)
{
    if (index >= cubeTypes.size())
        return nullptr;
    cubeTypes[index]->isUsed = true;
    return cubeTypes[index];
}

void CubeTypeManager::removeLastCubeType()
{
    if (cubeTypes.empty())
        return;
    delete cubeTypes.back();
    cubeTypes.pop_back();
}

void CubeTypeManager::removeAllCubeTypes()
{
    for (CubeType* type : cubeTypes)
        delete type;
    cubeTypes.clear();
}

void CubeTypeManager::initUnused()
{
    for (CubeType* type : cubeTypes)
        type->isUsed = false;
}

void CubeTypeManager::freeUnused()
{
    for (CubeType* type : cubeTypes)
        if (!type->isUsed && !type->isSelectedInEditor)
            type->removeSprites();
}
