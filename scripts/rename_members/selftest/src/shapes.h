#pragma once

#include <string>

#define SHAPE_AREA(s) ((s).area_cache)

namespace demo {

// A record: public data only, keeps its field names.
struct Bar {
    double open = 0;
    double close = 0;
};

class Counter {
public:
    int next() { return ++_count + step; }
    void set_step(int step_) { step = step_; }  // a parameter named like the new name
    int total() const { return total_; }
    // Defined in hold.cpp and used in held.cpp, which parses only after it,
    // as in a unity batch.
    struct Hold;
    void held();
    int _dup = 0;  // both this and `dup` would become `dup_`
    int dup = 0;

private:
    int _count = 0;
    int step = 1;
    int total_ = 0;
};

class Base {
public:
    int level_ = 0;
};

class Derived : public Base {
public:
    int read() const { return level; }

private:
    int level = 2;  // `level_` of the base would be hidden
};

class Shape {
public:
    double area() const { return area_cache; }
    double area_cache = 0;  // named in a macro's body
    std::string _label;

private:
    int sides = 3;
};

class LeftOut {
    int _kept = 0;
public:
    int kept() const { return _kept; }
};

}  // namespace demo
