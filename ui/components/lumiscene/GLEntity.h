#pragma once

#include <list>
#include <map>
#include <string>

class GLEntity;
class GLWnd;

// Factory and copier of one concrete entity class.
struct GLEntityRuntimeClass {
    GLEntity* (*createEntity)();
    GLEntity* (*copyEntity)(const GLEntity& source);
};

// A drawable of the scene. Users hold entities through GLEntityPtr; the
// handle counts and the display-list sharing live in two library-wide
// registries.
class GLEntity {
public:
    enum GLPolygonMode { WIREFRAME = 0, FILLED = 1 };

    virtual const std::string& getClassName() const = 0;
    virtual const GLEntityRuntimeClass* getRuntimeClass() const = 0;
    virtual void setVisible(bool visible) { _bVisible = visible; }
    virtual bool isVisible() const { return _bVisible; }
    virtual void setColor(unsigned char red, unsigned char green, unsigned char blue);
    virtual void getColor(unsigned char& red, unsigned char& green, unsigned char& blue) const;
    virtual void setRed(unsigned char v) { _red = v; }
    virtual void setGreen(unsigned char v) { _green = v; }
    virtual void setBlue(unsigned char v) { _blue = v; }
    virtual void setAlpha(unsigned char v) { _alpha = v; }
    virtual unsigned char getRed() const { return _red; }
    virtual unsigned char getGreen() const { return _green; }
    virtual unsigned char getBlue() const { return _blue; }
    virtual unsigned char getAlpha() const { return _alpha; }
    virtual void create() = 0;
    virtual void draw() = 0;
    virtual ~GLEntity();

    void setName(int name) { _nName = name; }
    int getName() const { return _nName; }
    void allowSelection(bool allow) { _bSelectionAllowed = allow; }
    bool isSelectionAllowed() const { return _bSelectionAllowed; }
    void setPolygonMode(GLPolygonMode mode) { _polygonMode = mode; }
    GLPolygonMode getPolygonMode() const { return _polygonMode; }

    void addRef();
    void removeRef();

    // Registry sizes, for checks that nothing is left behind.
    static std::size_t entityInstanceCount();
    static std::size_t displayListCount();
    // Handles on the entity (0 when it has none).
    static int refCount(const GLEntity* entity);
    // The display list, -1 when there is none (or it went with the last view).
    int getGLId() const { return isGLIdValid() ? _nGLId : -1; }
    // The last view is gone and its display lists with it: every entity
    // makes its list again at its next draw.
    static void forgetDisplayLists();

protected:
    GLEntity();
    GLEntity(const GLEntity&) = delete;
    // Base attributes of a new entity; shares the source's display list.
    void copyDisplayList(const GLEntity& source);
    GLEntity& operator=(const GLEntity& other);

    bool addInstanceIntoDisplayList();
    bool removeInstanceFromDisplayList();
    void resetGLId();
    bool isGLIdValid() const { return _nGLId != -1 && _nGLIdGeneration == _nListGeneration; }
    // glGenLists (1) and registers this instance.
    void newDisplayList();
    // The class name of the dynamic type, without namespaces.
    static const std::string& classNameOf(const GLEntity& entity);

    bool _bVisible = true;
    bool _bSelectionAllowed = true;
    int _nGLId = -1;
    unsigned _nGLIdGeneration = 0;  // of the share group that made _nGLId
    unsigned char _red = 255, _green = 255, _blue = 255, _alpha = 255;
    int _nName = 0;
    GLPolygonMode _polygonMode = FILLED;

    struct RegistryOwner;  // frees the registries at unload
    friend struct RegistryOwner;
    static RegistryOwner _registryOwner;
    static std::map<GLEntity*, int>* _mNbEntityInstances;
    static std::map<int, int>* _mNbDispListsInstances;
    static unsigned _nListGeneration;  // counts the share groups gone
};

// Counted handle on an entity.
class GLEntityPtr {
public:
    explicit GLEntityPtr(const GLEntityRuntimeClass* runtimeClass);
    explicit GLEntityPtr(const GLEntity& source);
    GLEntityPtr(const GLEntityPtr& other);
    GLEntityPtr& operator=(const GLEntityPtr& other);
    virtual ~GLEntityPtr();

    GLEntity* operator->() { return _pEntity; }
    const GLEntity* operator->() const { return _pEntity; }
    GLEntity* entity() { return _pEntity; }
    const GLEntity* entity() const { return _pEntity; }
    GLEntity* entityPtr() { return _pEntity; }
    const GLEntity* entityPtr() const { return _pEntity; }

private:
    GLEntity* _pEntity = nullptr;
};

// Handles keyed by entity id, iterated in ascending id order.
class GLContainer {
public:
    GLContainer();
    ~GLContainer();
    GLContainer(const GLContainer&) = delete;
    GLContainer& operator=(const GLContainer&) = delete;

    bool insert(const GLEntityPtr& handle);
    bool remove(int id);
    GLEntity* getEntity(int id);
    void getListEntities(std::list<GLEntity*>& entities);
    void clear();
    std::size_t size() const { return _pMap->size(); }

private:
    std::map<int, GLEntityPtr>* _pMap;
};

// Mouse manipulators of a view; nothing implements or calls it.
class GLManipulator {
public:
    virtual ~GLManipulator() = default;
    virtual void onLButtonDown(GLWnd*, unsigned, int, int) {}
    virtual void onLButtonUp(GLWnd*, unsigned, int, int) {}
    virtual void onLButtonDblClick(GLWnd*, unsigned, int, int) {}
    virtual void onRButtonDown(GLWnd*, unsigned, int, int) {}
    virtual void onMButtonDown(GLWnd*, unsigned, int, int) {}
    virtual void onMouseMove(GLWnd*, unsigned, int, int) {}
    virtual void onMouseWheel(GLWnd*, unsigned, short, int, int) {}
    virtual void onKeyDown(GLWnd*, unsigned short) {}
};

// The two statics every concrete class defines.
#define LUMISCENE_ENTITY_CLASS(Class)                                          \
public:                                                                        \
    static GLEntityRuntimeClass class##Class;                                  \
    static GLEntity* createEntity();                                           \
    static GLEntity* copyEntity(const GLEntity& source);                       \
    const std::string& getClassName() const override { return classNameOf(*this); } \
    const GLEntityRuntimeClass* getRuntimeClass() const override { return &class##Class; }
