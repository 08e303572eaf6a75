package android.content;

// Stand-in: what a banner size measures itself against.
public class Context {
}
